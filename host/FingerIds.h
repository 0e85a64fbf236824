#pragma once
// Touch ids of a window host: the mouse is 0, fingers of a touch screen 1 + their slot (lowest
// free first, so ids stay small and are reused), the arrow keys 100 and 101.
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace bk::host {

inline constexpr int kMouseTouchId = 0;
inline constexpr int kFirstFingerTouchId = 1;
inline constexpr int kMaxFingers = 32;
inline constexpr int kLeftKeyTouchId = 100;
inline constexpr int kRightKeyTouchId = 101;

class FingerIds {
public:
    // The id of a finger that went down; nothing when every slot is taken.
    std::optional<int> press(std::int64_t finger);
    // The id of a finger that is down, or nothing for one we never saw go down.
    std::optional<int> find(std::int64_t finger) const;
    // Frees the finger's slot; returns the id it had.
    std::optional<int> release(std::int64_t finger);
    // Every finger down, for cancelling them all.
    std::vector<int> ids() const;
    void clear() { slots_.clear(); }

private:
    std::map<std::int64_t, int> slots_;  // finger -> slot
};

}  // namespace bk::host
