#pragma once

namespace bk {

// Keeps every shared library loaded so far in memory until the process ends. Graphics drivers
// are loaded and unloaded behind SDL's back; unloading them at shutdown gains nothing and
// leaves their allocations without a name in leak reports.
void pinLoadedLibraries();

}  // namespace bk
