#pragma once
// Named points of the visible screen rectangle, re-read from the director on every call.
#include "bk/Geometry.h"

class VisibleRect {
public:
    static bk::Rect getVisibleRect();
    static bk::Vec2 left();
    static bk::Vec2 right();
    static bk::Vec2 top();
    static bk::Vec2 bottom();
    static bk::Vec2 center();
    static bk::Vec2 leftTop();
    static bk::Vec2 rightTop();
    static bk::Vec2 leftBottom();
    static bk::Vec2 rightBottom();
};
