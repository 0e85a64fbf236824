#pragma once
// The desktop's services for the platform messages: the player's pictures folder, SDL's
// clipboard and the default browser.
#include <ctime>
#include <string>

#include "PlatformAnswers.h"

namespace bk::host {

// The folder the player keeps pictures in: `xdg-user-dir PICTURES` when it names one other than
// the home folder, else ~/Pictures. "" without a home folder.
std::string picturesFolder();

// Copies the picture at `source` into `folder` as "Brakkel <date> <time>.jpg" (a number added
// when that name is taken: nothing is ever overwritten). "" when it worked, else why not; a copy
// cut short is removed.
std::string keepPictureIn(const std::string& folder, const std::string& source, std::time_t when);

PlatformServices desktopServices();

}  // namespace bk::host
