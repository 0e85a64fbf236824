#pragma once
// The colour-marks switch: the one-dot scene draws a shape on each kind of dot so that players
// who cannot tell red from green still can. It is on when the stored setting (kColourMarksKey,
// off by default) is on, or when the host was asked for it for this run (`--colour-marks`,
// `?marks=1`). The run's request is never stored: the next plain start shows the stored choice.
namespace game {

// Set by the host before the first scene starts.
void setColourMarksForRun(bool on);
bool colourMarksForRun();
// The stored setting or the run's request.
bool colourMarksOn();

}  // namespace game
