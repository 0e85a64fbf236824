#pragma once
// Which ships the player owns: a free ship is everybody's, any other is owned once its
// game::ownedKey flag is set. The shipyard sells by this rule, and the main game sails only what
// it allows.
#include "bk/Settings.h"
#include "shared/SettingsKeys.h"
#include "shared/ShipInfo.h"

// Prices are whole coins; they are truncated wherever they are shown, compared or paid.
inline int wholePrice(const ShipInfo& ship) {
    return static_cast<int>(ship.price);
}

inline bool isShipOwned(const bk::Settings& settings, const ShipInfo& ship, int index) {
    return wholePrice(ship) == 0 || settings.getBool(game::ownedKey(index), false);
}
