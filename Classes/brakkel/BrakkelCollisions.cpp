// The per-frame update: collisions, lives and scoring.
#include "BrakkelMain.h"

void BrakkelMain::update(float) {}
