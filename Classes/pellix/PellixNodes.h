#pragma once
// Small helpers the one-dot scene's sources share for its nodes.
#include "PellixRules.h"
#include "bk/Geometry.h"
#include "bk/Node.h"

namespace pellix {

constexpr bk::Color3B toColor(Rgb c) {
    return {c.r, c.g, c.b};
}

// What a dot is for play at this moment: what hitting it does, and the mark it shows. While the
// skill runs every dot but a green one counts as blue, and so does a red dot still tinted blue.
enum class DotKind { Red, Blue, Green, Collected };

inline bool isTintedBlue(const bk::Node* dot) {
    for (const auto& child : dot->getChildren()) {
        if (child->getColor().r <= kBlueTintedRedLimit) return true;
    }
    return false;
}

inline DotKind dotKind(const bk::Node* dot, bool skillActive) {
    const int tag = dot->getTag();
    if (tag == kCollectedTag) return DotKind::Collected;
    if (tag == kGreenTag) return DotKind::Green;
    if (tag == kBlueTag || skillActive || isTintedBlue(dot)) return DotKind::Blue;
    return DotKind::Red;
}

// A segment's dots are the children of its only child when it has exactly one, else its own.
inline bk::Node* dotContainerOf(bk::Node* segment) {
    return segment->getChildrenCount() == 1 ? segment->getChildren().front().get() : segment;
}

}  // namespace pellix
