/*
 * Steers by sliding one finger along the touch pad so that the dot's height on screen is matched
 * with the middle of the river drawn there. Each frame play asks the path pieces in turn for the
 * river's middle at that height, and riverMiddle turns the height into a picture row and looks it
 * up in middles. That table comes from scanning the picture's pixels once, then is kept by texture
 * path for later frames and other pieces.
 */
#include "TundrelBot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "bk/Sprite.h"
#include "bk/Texture.h"
#include "tundrel/TundrelMain.h"

using namespace bk;

namespace autoplay {

namespace {

// Means no river found. NaN never equals itself, so test for it with std::isnan, not ==.
constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
constexpr float kPadInset = 2;

// The river is blue; the snow and its trees are white and pale grey.
bool isRiver(const uint8_t* rgba) {
    // White and grey have blue close to red, so they fail the margin of 60. The sum is done in int
    // and cannot wrap at 255.
    return rgba[3] > 128 && rgba[2] > rgba[0] + 60;
}

}  // namespace

bool TundrelBot::play(Node& layer, Hand& hand) {
    auto* scene = dynamic_cast<TundrelMain*>(&layer);
    if (!scene) return false;
    const Sprite* pad = scene->getTouchPad();
    const Sprite* dot = scene->getPlayerDot();
    const RefList<Sprite>* pieces = scene->getPathPieces();
    if (scene->hasEnded() || !pad || !dot || !pieces) {
        hand.letGo();
        return true;
    }
    const Vec2 dotAt = scene->convertToWorldSpace(dot->getPosition());
    float middle = kNone;
    for (const Ref<Sprite>& piece : *pieces) {
        middle = riverMiddle(*piece, dotAt.y);
        if (!std::isnan(middle)) break;
    }
    if (std::isnan(middle)) middle = dotAt.x;  // between pieces: hold on where it is

    const Rect box = pad->getBoundingBox();
    const Vec2 padCentre = scene->convertToWorldSpace({box.midX(), box.midY()});
    // Keeps the touch on the pad: one 200 wide centred at 160 allows 62 to 258. std::clamp needs
    // the low bound no higher than the high one, so the pad must be at least 4 wide.
    const float x = std::clamp(middle, padCentre.x - box.size.width / 2 + kPadInset,
                               padCentre.x + box.size.width / 2 - kPadInset);
    if (!hand.isDown(0))
        hand.down(0, {x, padCentre.y});
    else
        hand.moveTo(0, {x, padCentre.y});
    return true;
}

float TundrelBot::riverMiddle(const Sprite& piece, float y) {
    const Node* parent = piece.getParent();
    if (!parent) return kNone;
    const Rect box = piece.getBoundingBox();
    const Vec2 topLeft = parent->convertToWorldSpace({box.minX(), box.maxY()});
    if (y > topLeft.y || y < topLeft.y - box.size.height || box.size.height <= 0) return kNone;
    const std::vector<float>& rows = middles(piece);
    if (rows.empty()) return kNone;
    // Rows count from the top: 25 below the top of a piece 100 high with 200 rows gives row 50.
    // The bottom edge itself gives 200, hence the min below.
    const auto row = static_cast<std::size_t>((topLeft.y - y) / box.size.height *
                                              static_cast<float>(rows.size()));
    const float m = rows[std::min(row, rows.size() - 1)];
    return std::isnan(m) ? kNone : topLeft.x + m * box.size.width;
}

// Each row's middle as a fraction of the picture's width: the middle of its widest run of
// river pixels.
const std::vector<float>& TundrelBot::middles(const Sprite& piece) {
    static const std::vector<float> none;
    const Texture* texture = piece.getTexture();
    if (!texture || texture->path().empty()) return none;
    auto found = middlesByPicture_.find(texture->path());
    if (found != middlesByPicture_.end()) return found->second;

    // Asked before pixels(), which may load them, so that only pixels loaded here are dropped
    // again.
    const bool held = texture->holdsPixels();
    const std::vector<uint8_t>& rgba = texture->pixels();
    const int w = texture->pixelWidth(), h = texture->pixelHeight();
    std::vector<float> rows(static_cast<std::size_t>(std::max(h, 0)), kNone);
    if (rgba.size() >= static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4) {
        for (int y = 0; y < h; ++y) {
            int bestStart = 0, bestLength = 0, start = 0, length = 0;
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
                if (isRiver(p)) {
                    if (length++ == 0) start = x;
                    // Strictly longer, so the leftmost of equal runs wins. A run from 10 of length
                    // 20 in a width of 100 gives 0.2.
                    if (length > bestLength) {
                        bestLength = length;
                        bestStart = start;
                    }
                } else {
                    length = 0;
                }
            }
            if (bestLength > 0)
                rows[static_cast<std::size_t>(y)] =
                    (static_cast<float>(bestStart) + static_cast<float>(bestLength) / 2) /
                    static_cast<float>(w);
        }
    }
    // Reading them decoded the picture again; the renderer has its own copy.
    if (!held) texture->dropPixels();
    return middlesByPicture_.emplace(texture->path(), std::move(rows)).first->second;
}

}  // namespace autoplay
