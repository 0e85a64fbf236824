#pragma once
// BK_ASSERT: a check against misuse of the engine (a node added twice, a negative duration, a
// schedule on a node being destroyed). A failed check writes one clear line to the log; in debug
// builds it then stops the program so the mistake shows at once, in release builds the caller
// goes on with its safe fallback. The expression has the value of the condition, so the caller
// can bail out:
//
//   if (!BK_ASSERT(child->getParent() == nullptr, "addChild: the node already has a parent"))
//       return;
//
// Tests of the release behaviour switch to MisuseMode::Log while they run.
namespace bk {

enum class MisuseMode {
    Abort,  // log, then abort (debug builds)
    Log,    // log and go on (release builds)
};

// Returns the previous mode.
MisuseMode setMisuseMode(MisuseMode mode);
MisuseMode misuseMode();

namespace detail {
void reportMisuse(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
}  // namespace detail

}  // namespace bk

#define BK_ASSERT(condition, ...)    \
    (static_cast<bool>(condition) || \
     (::bk::detail::reportMisuse(__FILE__, __LINE__, __VA_ARGS__), false))
