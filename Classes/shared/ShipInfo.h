#pragma once
// ShipInfo: one ship of the catalogue. A ship is named everywhere by its index in the catalogue,
// 0 to ZefHelper::kShipCount - 1.
#include <string>

struct ShipInfo {
    float speedFactor = 1.0f;  // times the base turning speed of 90 degrees per second
    int hp = 1;                // lives a run starts with
    std::string name;          // already localised
    float price = 0;           // whole coins; 0 = free
    std::string shipFile;      // node graph drawing the ship
};
