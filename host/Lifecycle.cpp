/*
 * Remembers what sent the app away and reports a change only when the state really flips.
 */
#include "Lifecycle.h"

namespace bk::host {

Lifecycle::Change Lifecycle::background(Cause cause) {
    // The first cause stays; a later one does not replace it.
    if (away_) return Change::None;
    away_ = cause;
    return Change::ToBackground;
}

Lifecycle::Change Lifecycle::foreground(Cause cause) {
    if (!away_) return Change::None;
    if (cause == Cause::Window && *away_ != Cause::Window) return Change::None;
    away_.reset();
    return Change::ToForeground;
}

Lifecycle::Change Lifecycle::toggle() {
    return away_ ? foreground(Cause::Keyboard) : background(Cause::Keyboard);
}

}  // namespace bk::host
