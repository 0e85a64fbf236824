/*
 * Draws a shape over each visible dot of the live segments. Nothing is remembered between frames:
 * every draw asks marks() for a fresh list, which reads the scene's segments and skill flag and
 * sorts the dots through dotKind. The three sprites act as stamps, moved and drawn once per mark.
 * The guide's samples work differently, as markGuide gives them sprites of their own as children.
 */
#include "PellixMarks.h"

#include <algorithm>

#include "PellixMain.h"
#include "PellixRules.h"

using namespace bk;
using namespace pellix;

namespace {

// Shown only when the dot and every node above it up to the scene are.
bool shownUpTo(const Node* node, const Node* top) {
    for (; node && node != top; node = node->getParent()) {
        if (!node->isVisible()) return false;
    }
    // True only when the walk reached `top`; a node outside that tree ends at null and counts as
    // not shown. The visibility of `top` itself is not looked at.
    return node == top;
}

// What the dot's pictures show: a dot faded out (game over) takes its mark with it.
uint8_t pictureOpacity(const Node* dot) {
    if (dot->getChildren().empty()) return dot->getDisplayedOpacity();
    uint8_t most = 0;
    // The strongest visible child decides: children at 0 and 120 plus a hidden one at 255 give
    // 120. With all of them hidden the result is 0, and marks() drops the dot.
    for (const auto& child : dot->getChildren()) {
        if (child->isVisible()) most = std::max(most, child->getDisplayedOpacity());
    }
    return most;
}

}  // namespace

Ref<PellixMarks> PellixMarks::create(const PellixMain& scene) {
    return std::make_shared<PellixMarks>(scene);
}

PellixMarks::PellixMarks(const PellixMain& scene)
    : scene_(scene),
      cross_(Sprite::create("pelx_mark_cross.png")),
      ring_(Sprite::create("pelx_mark_ring.png")),
      bar_(Sprite::create("pelx_mark_bar.png")) {}

std::vector<PellixMarks::Mark> PellixMarks::marks() const {
    std::vector<Mark> out;
    const bool skill = scene_.getIsSkillActive();
    const AffineTransform worldToMarks = worldToNodeTransform();
    for (const Ref<Node>& segment : scene_.getSegments()) {
        // dotKind answers Red for a tag it does not know, so without this skip the children of a
        // guide text could get crosses.
        if (segment->getTag() == kGuideTextTag) continue;
        const Node* container = dotContainerOf(segment.get());
        // Reads right to left: from the container's space to the world, then into this node's
        // space. A dot's position is relative to its container, so one product serves all its
        // dots.
        const AffineTransform containerToMarks = worldToMarks * container->nodeToWorldTransform();
        for (const Ref<Node>& dot : container->getChildren()) {
            const DotKind kind = dotKind(dot.get(), skill);
            if (kind == DotKind::Collected || !shownUpTo(dot.get(), &scene_)) continue;
            const uint8_t opacity = pictureOpacity(dot.get());
            if (opacity == 0) continue;
            const Vec2 at = containerToMarks.apply(dot->getPosition());
            out.push_back({kind, at, opacity});
        }
    }
    return out;
}

// Call it once per guide, as each call adds another mark to every sample. A child with some other
// tag maps to Collected, has no picture and is left alone.
void PellixMarks::markGuide(Node* guide) const {
    if (!guide) return;
    for (const Ref<Node>& sample : guide->getChildren()) {
        const int tag = sample->getTag();
        const DotKind kind = tag == kGuideRedTag     ? DotKind::Red
                             : tag == kGuideBlueTag  ? DotKind::Blue
                             : tag == kGuideGreenTag ? DotKind::Green
                                                     : DotKind::Collected;
        const Sprite* picture = pictureOf(kind);
        if (!picture) continue;
        // A new sprite on the same texture, because the member sprites must stay outside the tree
        // for draw().
        auto mark = Sprite::createWithTexture(picture->texture());
        const Size size = sample->getContentSize();
        mark->setPosition({size.width / 2, size.height / 2});
        sample->setCascadeOpacityEnabled(true);  // the guide fades in and out as a whole
        sample->addChild(mark, 1);
    }
}

Sprite* PellixMarks::pictureOf(DotKind kind) const {
    switch (kind) {
        case DotKind::Red:
            return cross_.get();
        case DotKind::Green:
            return ring_.get();
        case DotKind::Blue:
            return bar_.get();
        case DotKind::Collected:
            break;
    }
    return nullptr;
}

void PellixMarks::draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t opacity,
                       Color3B color) {
    for (const Mark& mark : marks()) {
        Sprite* picture = pictureOf(mark.kind);
        if (!picture) continue;
        // Upright whatever the dot's segment does: a turning cross would read as a plus.
        picture->setPosition(mark.at);
        picture->setOpacity(mark.opacity);
        // Each sprite is shared by all marks of its kind, so it has to be drawn before the next
        // mark moves it.
        picture->visit(renderer, nodeToWorld, opacity, color);
    }
}
