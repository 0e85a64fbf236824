#pragma once
// Sharing a run: the running scene saved as a picture, then the platform part asked to share it
// with the score.
namespace drimble {

// Renders the running scene into a window-sized picture (cleared to transparent black), saves it
// as "share.jpg" in the writable folder and sends "popShare" with its full path and `score`.
// When the picture cannot be saved nothing is sent, since the platform part would share an
// older picture from an earlier run under the new score; one line is logged instead. Returns
// whether the message went out.
bool shareScreenshot(int score);

}  // namespace drimble
