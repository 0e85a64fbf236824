/*
 * Computes edge, corner and centre points of the visible screen as fractions of its rectangle,
 * running from 0 to 1 left to right and bottom to top.
 */
#include "VisibleRect.h"

#include "bk/Director.h"

using bk::Vec2;

bk::Rect VisibleRect::getVisibleRect() {
    return bk::Director::getInstance().getVisibleRect();
}

namespace {
// The point at fractions (fx, fy) of the visible rectangle.
Vec2 at(float fx, float fy) {
    const bk::Rect r = VisibleRect::getVisibleRect();
    // With origin (0, 40) and size 320 x 480, at(0.5, 1) gives (160, 520).
    return {r.origin.x + r.size.width * fx, r.origin.y + r.size.height * fy};
}
}  // namespace

Vec2 VisibleRect::left() {
    return at(0, 0.5f);
}
Vec2 VisibleRect::right() {
    return at(1, 0.5f);
}
Vec2 VisibleRect::top() {
    return at(0.5f, 1);
}
Vec2 VisibleRect::bottom() {
    return at(0.5f, 0);
}
Vec2 VisibleRect::center() {
    return at(0.5f, 0.5f);
}
Vec2 VisibleRect::leftTop() {
    return at(0, 1);
}
Vec2 VisibleRect::rightTop() {
    return at(1, 1);
}
Vec2 VisibleRect::leftBottom() {
    return at(0, 0);
}
Vec2 VisibleRect::rightBottom() {
    return at(1, 0);
}
