/*
 * Hands each finger a small touch id by giving it the lowest free slot and remembering it until
 * release. With two fingers on slots 0 and 1, releasing the first lets the next new finger take
 * slot 0 and id 1 again.
 */
#include "FingerIds.h"

#include <algorithm>

namespace bk::host {

std::optional<int> FingerIds::press(std::int64_t finger) {
    // A repeated press keeps its id and takes no second slot.
    if (auto known = find(finger)) return known;
    for (int slot = 0; slot < kMaxFingers; ++slot) {
        const bool taken = std::any_of(slots_.begin(), slots_.end(),
                                       [slot](const auto& entry) { return entry.second == slot; });
        if (!taken) {
            slots_[finger] = slot;
            return kFirstFingerTouchId + slot;
        }
    }
    return std::nullopt;
}

std::optional<int> FingerIds::find(std::int64_t finger) const {
    const auto it = slots_.find(finger);
    if (it == slots_.end()) return std::nullopt;
    return kFirstFingerTouchId + it->second;
}

std::optional<int> FingerIds::release(std::int64_t finger) {
    // Read before the erase, which forgets it; an unknown finger yields nothing.
    auto id = find(finger);
    slots_.erase(finger);
    return id;
}

std::vector<int> FingerIds::ids() const {
    std::vector<int> out;
    for (const auto& entry : slots_) out.push_back(kFirstFingerTouchId + entry.second);
    // The map is ordered by finger, not by slot.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace bk::host
