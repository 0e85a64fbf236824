/*
 * Combines a flag kept in memory with the stored setting.
 */
#include "ColourMarks.h"

#include "SettingsKeys.h"
#include "bk/Director.h"
#include "bk/Settings.h"

namespace game {
namespace {

bool forRun = false;

}  // namespace

void setColourMarksForRun(bool on) {
    forRun = on;
}

bool colourMarksForRun() {
    return forRun;
}

// The run's request is tested first; the settings are then not read.
bool colourMarksOn() {
    return forRun || bk::Director::getInstance().settings().getBool(kColourMarksKey, false);
}

}  // namespace game
