#pragma once
// Small helpers the one-dot scene's sources share for its nodes.
#include "PellixRules.h"
#include "bk/Geometry.h"
#include "bk/Node.h"

namespace pellix {

constexpr bk::Color3B toColor(Rgb c) {
    return {c.r, c.g, c.b};
}

// A segment's dots are the children of its only child when it has exactly one, else its own.
inline bk::Node* dotContainerOf(bk::Node* segment) {
    return segment->getChildrenCount() == 1 ? segment->getChildren().front().get() : segment;
}

}  // namespace pellix
