#pragma once
// Sharing a run from its end screen: the running scene drawn into a window-sized picture, saved
// as kShareFile in the writable folder, then "popShare" sent with the picture's full path and
// the score. When the picture cannot be saved nothing is sent, since the platform part would
// share an older picture from an earlier run under the new score.
#include <optional>
#include <string>

namespace game {

// Written into the writable folder, never loaded.
inline const char* const kShareFile = "share.jpg";

// The full path of the saved picture (cleared to transparent black, then the scene), or nothing
// when it could not be drawn or written (no renderer, a full disk, an unwritable folder).
std::optional<std::string> saveShareScreenshot();

// One scene's share button. Every tap tries again, but a failure is logged only on the first tap
// of a run of failures: a player tapping on where nothing can be saved would fill the log.
class ScreenshotShare {
public:
    // `logName` starts the failure's log line ("drimble", "pellix").
    explicit ScreenshotShare(const char* logName) : logName_(logName) {}

    // Returns whether "popShare" went out.
    bool share(int score);

private:
    const char* logName_;
    bool failureLogged_ = false;
};

}  // namespace game
