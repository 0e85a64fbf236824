/*
 * Plain float and byte value types, copied freely, that hold no shared state. Rectangles are a
 * corner point plus a size, and their edges are worked out on request rather than stored. An
 * affine transform carries points from one space to another through apply, chains with operator*
 * and is undone by inverse. Most helpers are constexpr and defined here; the rotation, rectangle,
 * product, inverse and text parsing functions are only declared.
 */
#pragma once
// Geometry value types: points, sizes, rectangles, colours and 2D affine transforms.
// Points and sizes are in design points; y grows upwards; angles are in degrees.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

namespace bk {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    // The divisor is not checked: with IEEE floats, zero gives infinities, or NaN for a zero
    // component.
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    // Exact comparison with no tolerance, so two results that differ only by rounding are unequal,
    // and a vector holding NaN is unequal even to itself.
    constexpr bool operator==(Vec2 o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(Vec2 o) const { return !(*this == o); }

    float length() const { return std::sqrt(x * x + y * y); }
    float distance(Vec2 o) const { return (*this - o).length(); }
    constexpr float dot(Vec2 o) const { return x * o.x + y * o.y; }
};
using Point = Vec2;

struct Size {
    float width = 0, height = 0;
    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr bool operator==(Size o) const { return width == o.width && height == o.height; }
    constexpr bool operator!=(Size o) const { return !(*this == o); }
    constexpr Size operator*(float s) const { return {width * s, height * s}; }
};

// The origin is the lower-left corner as long as the size is not negative. With a width of -4 at x
// = 10, minX is 10 and maxX is 6, so containsPoint rejects every point.
struct Rect {
    Vec2 origin;
    Size size;
    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(Vec2 o, Size s) : origin(o), size(s) {}

    constexpr float minX() const { return origin.x; }
    constexpr float maxX() const { return origin.x + size.width; }
    constexpr float midX() const { return origin.x + size.width / 2; }
    constexpr float minY() const { return origin.y; }
    constexpr float maxY() const { return origin.y + size.height; }
    constexpr float midY() const { return origin.y + size.height / 2; }
    // All four edges count as inside, so a point on the border shared by two adjacent rectangles
    // is in both.
    constexpr bool containsPoint(Vec2 p) const {
        return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
    }
    // Touching counts as intersecting because the tests are strict: spans 0..10 and 10..20 meet,
    // since 10 < 10 is false.
    constexpr bool intersectsRect(const Rect& r) const {
        return !(maxX() < r.minX() || r.maxX() < minX() || maxY() < r.minY() || r.maxY() < minY());
    }
    constexpr bool operator==(const Rect& r) const { return origin == r.origin && size == r.size; }
};

// White by default, which leaves other colours unchanged when colours are multiplied together.
struct Color3B {
    uint8_t r = 255, g = 255, b = 255;
    constexpr Color3B() = default;
    constexpr Color3B(uint8_t r_, uint8_t g_, uint8_t b_) : r(r_), g(g_), b(b_) {}
    constexpr bool operator==(Color3B o) const { return r == o.r && g == o.g && b == o.b; }
    constexpr bool operator!=(Color3B o) const { return !(*this == o); }
    static constexpr Color3B white() { return {255, 255, 255}; }
    static constexpr Color3B black() { return {0, 0, 0}; }
};

struct Color4B {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr Color4B() = default;
    constexpr Color4B(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_)
        : r(r_), g(g_), b(b_), a(a_) {}
    constexpr Color4B(Color3B c, uint8_t a_) : r(c.r), g(c.g), b(c.b), a(a_) {}
    constexpr bool operator==(Color4B o) const {
        return r == o.r && g == o.g && b == o.b && a == o.a;
    }
    constexpr bool operator!=(Color4B o) const { return !(*this == o); }
    constexpr Color3B rgb() const { return {r, g, b}; }
};

// x' = a*x + c*y + tx ; y' = b*x + d*y + ty
struct AffineTransform {
    // The defaults form the identity, which identity() relies on. (a, b) is where the x axis lands
    // and (c, d) where the y axis lands; the factories fill the fields in this order.
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static constexpr AffineTransform identity() { return {}; }
    static AffineTransform translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static AffineTransform scaling(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Clockwise for positive degrees (y up).
    static AffineTransform rotationClockwise(float degrees);

    // With a = 2, d = 3, tx = 10, ty = 20 and b = c = 0, the point (1, 1) becomes (12, 23).
    constexpr Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Rect apply(const Rect& r) const;  // axis-aligned bounds of the transformed rectangle
    // (this * other): apply `other` first, then this.
    AffineTransform operator*(const AffineTransform& o) const;
    // An inverse exists mathematically only while a*d - b*c is not zero; a zero scale on either
    // axis breaks that.
    AffineTransform inverse() const;
};

// A point written as text, "{x, y}": finite decimal numbers, spaces allowed around every part
// ("{ 12.5 , -3 }"). Anything else (missing braces or comma, extra text, not a number, inf or
// nan) is nullopt.
std::optional<Vec2> pointFromString(std::string_view text);

constexpr float kPi = 3.14159265358979323846f;
// The sign is kept, so 90 gives about 1.5708; a clockwise angle must be negated for the usual
// counter-clockwise sine and cosine formulas.
inline float degreesToRadians(float d) {
    return d * kPi / 180.0f;
}
inline float radiansToDegrees(float r) {
    return r * 180.0f / kPi;
}

}  // namespace bk
