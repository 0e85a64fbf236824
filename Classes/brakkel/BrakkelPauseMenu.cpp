// The pause menu and its audio switches.
#include "BrakkelMain.h"

void BrakkelMain::pauseButtonTapped(bk::ControlButton*) {}
