#pragma once
// Freezing a scene layer some levels deep: its children (and, two levels deep, their children),
// then the layer itself. Pausing stops a node's own actions, schedules and touch listeners, not
// those of its children, so nodes deeper than that (an explosion's particles) keep moving.
#include <vector>

#include "bk/Node.h"

namespace game {

// `levels` below the layer: 1, its children; 2, their children too. `keep` are children of
// `layer` left running, with everything they hold: the overlay that has to answer while the
// rest stands still.
void pauseLevels(bk::Node* layer, int levels, const std::vector<const bk::Node*>& keep = {});
// Resumes the same levels, then the layer.
void resumeLevels(bk::Node* layer, int levels);

inline void pauseTwoLevels(bk::Node* layer, const std::vector<const bk::Node*>& keep = {}) {
    pauseLevels(layer, 2, keep);
}
inline void resumeTwoLevels(bk::Node* layer) {
    resumeLevels(layer, 2);
}

}  // namespace game
