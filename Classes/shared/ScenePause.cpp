#include "ScenePause.h"

#include <algorithm>

namespace game {

void pauseTwoLevels(bk::Node* layer, const std::vector<const bk::Node*>& keep) {
    if (!layer) return;
    for (const bk::Ref<bk::Node>& child : layer->getChildren()) {
        if (std::find(keep.begin(), keep.end(), child.get()) != keep.end()) continue;
        child->pause();
        for (const bk::Ref<bk::Node>& grandchild : child->getChildren()) grandchild->pause();
    }
    layer->pause();
}

void resumeTwoLevels(bk::Node* layer) {
    if (!layer) return;
    for (const bk::Ref<bk::Node>& child : layer->getChildren()) {
        child->resume();
        for (const bk::Ref<bk::Node>& grandchild : child->getChildren()) grandchild->resume();
    }
    layer->resume();
}

}  // namespace game
