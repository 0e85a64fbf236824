#pragma once
// On a machine without a sound card the sound library's own error lines (a screenful of them)
// would come before the game's one "playing silently" line; this turns them off.

namespace bk::host {

// Call before the audio device is opened. Does nothing where the library is not present.
void quietAudioLibraryErrors();

}  // namespace bk::host
