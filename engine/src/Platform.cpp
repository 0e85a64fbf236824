#include "bk/Platform.h"

#include <algorithm>
#include <utility>

namespace bk {

void PlatformBridge::registerCallback(const std::string& group, const std::string& name,
                                      const void* target, PlatformCallback callback) {
    for (Entry& e : callbacks_) {
        if (e.group == group && e.name == name) {
            e.target = target;
            e.callback = std::move(callback);
            return;
        }
    }
    callbacks_.push_back({group, name, target, std::move(callback)});
}

void PlatformBridge::removeGroup(const std::string& group) {
    callbacks_.erase(std::remove_if(callbacks_.begin(), callbacks_.end(),
                                    [&](const Entry& e) { return e.group == group; }),
                     callbacks_.end());
}

bool PlatformBridge::hasCallback(const std::string& name) const {
    return std::any_of(callbacks_.begin(), callbacks_.end(),
                       [&](const Entry& e) { return e.name == name; });
}

bool PlatformBridge::invoke(const std::string& name, const std::optional<MessageParams>& params) {
    // A callback may register or remove callbacks (a scene leaving removes its group), so the
    // list is re-read before each call and a callback removed by an earlier one is not called.
    std::vector<std::string> groups;
    for (const Entry& e : callbacks_) {
        if (e.name == name) groups.push_back(e.group);
    }
    bool called = false;
    for (const std::string& group : groups) {
        auto it = std::find_if(callbacks_.begin(), callbacks_.end(),
                               [&](const Entry& e) { return e.group == group && e.name == name; });
        if (it == callbacks_.end() || !it->callback) continue;
        PlatformCallback callback = it->callback;  // stays alive if it removes itself
        callback(params);
        called = true;
    }
    return called;
}

}  // namespace bk
