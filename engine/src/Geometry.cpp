/*
 * Computes with 2D affine transforms and reads a point from text. A transform takes (x, y) to (a*x
 * + c*y + tx, b*x + d*y + ty), the layout that the product and the inverse both rely on.
 */
#include "bk/Geometry.h"

#include <algorithm>
#include <charconv>

#include "bk/Maths.h"
#include "bk/NumberText.h"

namespace bk {

AffineTransform AffineTransform::rotationClockwise(float degrees) {
    const float r = degreesToRadians(degrees);
    const float c = maths::cos(r), s = maths::sin(r);
    // Clockwise with y up: (1, 0) turns towards (0, -1).
    return {c, -s, s, c, 0, 0};
}

// Returns the upright box around the four moved corners, since a rotation can make any of them the
// extreme one. A 10 by 10 square turned by 45 degrees gives a box about 14.14 wide.
Rect AffineTransform::apply(const Rect& r) const {
    const Vec2 p[4] = {apply(Vec2{r.minX(), r.minY()}), apply(Vec2{r.maxX(), r.minY()}),
                       apply(Vec2{r.minX(), r.maxY()}), apply(Vec2{r.maxX(), r.maxY()})};
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const Vec2& q : p) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

// The product applies `o` first and this transform second. A scale by 2 times a shift by (3, 0)
// has tx 6, because the shift is scaled too.
AffineTransform AffineTransform::operator*(const AffineTransform& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

AffineTransform AffineTransform::inverse() const {
    const float det = a * d - b * c;
    // A transform that flattens the plane, such as a scale of 0, has no inverse. Callers get the
    // identity instead of infinities.
    if (det == 0) return identity();
    const float inv = 1.0f / det;
    return {d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv};
}

namespace {

// Reads `text` from the front: whitespace, then the parts in order.
class TextReader {
public:
    explicit TextReader(std::string_view text) : rest_(text) {}
    void skipSpaces() {
        while (!rest_.empty() && (rest_.front() == ' ' || rest_.front() == '\t' ||
                                  rest_.front() == '\n' || rest_.front() == '\r'))
            rest_.remove_prefix(1);
    }
    bool take(char c) {
        skipSpaces();
        if (rest_.empty() || rest_.front() != c) return false;
        rest_.remove_prefix(1);
        return true;
    }
    std::optional<float> number() {
        skipSpaces();
        float value = 0;
        const auto [end, error] = bk::readNumber(rest_.data(), rest_.data() + rest_.size(), value);
        // Infinity and NaN count as no number, and on failure the text is not advanced.
        if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
        rest_.remove_prefix(static_cast<std::size_t>(end - rest_.data()));
        return value;
    }
    bool atEnd() {
        skipSpaces();
        return rest_.empty();
    }

private:
    std::string_view rest_;
};

}  // namespace

// Spaces may stand before each part and after the last, so "{ 1.5, 2 }" gives (1.5, 2). Anything
// after the closing brace, as in "{1,2}x", refuses the whole text.
std::optional<Vec2> pointFromString(std::string_view text) {
    TextReader in(text);
    if (!in.take('{')) return std::nullopt;
    const std::optional<float> x = in.number();
    if (!x || !in.take(',')) return std::nullopt;
    const std::optional<float> y = in.number();
    if (!y || !in.take('}') || !in.atEnd()) return std::nullopt;
    return Vec2{*x, *y};
}

}  // namespace bk
