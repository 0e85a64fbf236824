/*
 * Follows one finger at a time on a round button and draws the button as a single triangle list. A
 * touch that begins on it claims `pressId_`, and until that press ends or is dropped, other ids
 * are passed on. `inside_` only decides whether draw lights the button; a tap is judged by where
 * the finger lifts.
 */
#include "BackControl.h"

#include <cmath>
#include <vector>

#include "bk/Renderer.h"

namespace bk::host {
namespace {

constexpr int kSegments = 32;
constexpr float kPi = 3.14159265f;

// A fan around the centre, added after what the arrays already hold, hence `first`. The rim's last
// point repeats its first to close the circle: 34 vertices, 32 triangles.
void disc(std::vector<Vertex>& vertices, std::vector<int>& indices, Vec2 centre, float radius,
          Color4B colour) {
    const int first = static_cast<int>(vertices.size());
    vertices.push_back({centre, colour, {}});
    for (int i = 0; i <= kSegments; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / kSegments;
        vertices.push_back(
            {{centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)}, colour, {}});
        if (i > 0) indices.insert(indices.end(), {first, first + i, first + i + 1});
    }
}

// A stroke from `a` to `b`, `width` wide, with round ends so two strokes meet cleanly.
void stroke(std::vector<Vertex>& vertices, std::vector<int>& indices, Vec2 a, Vec2 b, float width,
            Color4B colour) {
    const Vec2 along{b.x - a.x, b.y - a.y};
    const float length = std::sqrt(along.x * along.x + along.y * along.y);
    // Equal ends have no direction and would divide by zero; not even the round ends are drawn.
    if (length <= 0) return;
    // Half the width, at right angles to the stroke: for (8, 7) and width 3 about (-0.99, 1.13).
    const Vec2 side{-along.y / length * width / 2, along.x / length * width / 2};
    const int first = static_cast<int>(vertices.size());
    for (const Vec2 corner : {Vec2{a.x - side.x, a.y - side.y}, Vec2{b.x - side.x, b.y - side.y},
                              Vec2{a.x + side.x, a.y + side.y}, Vec2{b.x + side.x, b.y + side.y}})
        vertices.push_back({corner, colour, {}});
    indices.insert(indices.end(), {first, first + 1, first + 2, first + 2, first + 1, first + 3});
    disc(vertices, indices, a, width / 2, colour);
    disc(vertices, indices, b, width / 2, colour);
}

}  // namespace

bool BackControl::covers(Size visible, Vec2 point) {
    const Vec2 c = centre(visible);
    const float dx = point.x - c.x, dy = point.y - c.y;
    // Squares are compared, so no root is needed: 15 across and 15 up gives 450 of 484, a hit.
    return dx * dx + dy * dy <= kTouchRadius * kTouchRadius;
}

BackControl::Outcome BackControl::touch(TouchPhase phase, int id, Vec2 at, Size visible) {
    if (phase == TouchPhase::Began) {
        // A second finger is passed on while the first is held, even if it lands on the button.
        if (pressId_ != kNone || !covers(visible, at)) return Outcome::Passed;
        pressId_ = id;
        inside_ = true;
        return Outcome::Taken;
    }
    if (id != pressId_) return Outcome::Passed;
    switch (phase) {
        case TouchPhase::Moved:
            // Sliding off keeps the touch; sliding back lights the button again.
            inside_ = covers(visible, at);
            return Outcome::Taken;
        case TouchPhase::Ended:
            pressId_ = kNone;
            return covers(visible, at) ? Outcome::Tapped : Outcome::Taken;
        // Any other phase lets go of the press without a tap.
        default:
            pressId_ = kNone;
            return Outcome::Taken;
    }
}

void BackControl::draw(Renderer& renderer, Size visible) const {
    const Vec2 c = centre(visible);
    const bool lit = pressed() && inside_;
    std::vector<Vertex> vertices;
    std::vector<int> indices;
    // The larger disc goes first, so the next one leaves a ring 1.5 wide around it.
    disc(vertices, indices, c, kRadius + 1.5f, Color4B(255, 255, 255, lit ? 230 : 150));
    disc(vertices, indices, c, kRadius, lit ? Color4B(40, 60, 90, 235) : Color4B(10, 18, 34, 190));
    const Color4B arrow(255, 255, 255, 240);
    const Vec2 tip{c.x - 5, c.y};
    stroke(vertices, indices, tip, {c.x + 3, c.y + 7}, 3, arrow);
    stroke(vertices, indices, tip, {c.x + 3, c.y - 7}, 3, arrow);
    renderer.drawTriangles(nullptr, vertices.data(), vertices.size(), indices.data(),
                           indices.size());
}

}  // namespace bk::host
