// Rounds of obstacle patterns.
#include "BrakkelMain.h"

void BrakkelMain::startGameRounds(float) {
    roundsStarted = true;
}
