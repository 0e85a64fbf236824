#pragma once
// Freezing a scene layer two levels deep: its children and their children, then the layer
// itself. Pausing stops a node's own actions, schedules and touch listeners, not those of its
// children, so nodes deeper in the tree (an explosion's particles) keep moving.
#include <vector>

#include "bk/Node.h"

namespace game {

// `keep` are children of `layer` left running, with everything they hold: the overlay that
// has to answer while the rest stands still.
void pauseTwoLevels(bk::Node* layer, const std::vector<const bk::Node*>& keep = {});
// Resumes the same two levels, then the layer.
void resumeTwoLevels(bk::Node* layer);

}  // namespace game
