/*
 * Walks a node tree down to a fixed depth and pauses or resumes the nodes it meets, the layer
 * itself last.
 */
#include "ScenePause.h"

#include <algorithm>

namespace game {

namespace {
void forDescendants(bk::Node* node, int levels, void (bk::Node::*apply)()) {
    if (levels <= 0) return;
    for (const bk::Ref<bk::Node>& child : node->getChildren()) {
        (child.get()->*apply)();
        forDescendants(child.get(), levels - 1, apply);
    }
}
}  // namespace

void pauseLevels(bk::Node* layer, int levels, const std::vector<const bk::Node*>& keep) {
    if (!layer) return;
    for (const bk::Ref<bk::Node>& child : layer->getChildren()) {
        if (std::find(keep.begin(), keep.end(), child.get()) != keep.end()) continue;
        child->pause();
        // The child itself was level 1, so with levels = 2 one level is left: its children are
        // paused, its grandchildren are not.
        forDescendants(child.get(), levels - 1, &bk::Node::pause);
    }
    layer->pause();
}

void resumeLevels(bk::Node* layer, int levels) {
    if (!layer) return;
    forDescendants(layer, levels, &bk::Node::resume);
    layer->resume();
}

}  // namespace game
