#include "DrimbleBot.h"

#include <cmath>
#include <vector>

#include "bk/Maths.h"
#include "drimble/Drimble.h"
#include "drimble/DrimbleRules.h"

using namespace bk;
using namespace drimble;

namespace autoplay {

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr int kHorizon = 120;        // frames looked ahead
constexpr float kClearance = 68.0f;  // the game's hit distance is 60
// A group seen for the first time turns by the middle of its range of steps.
constexpr float kUnknownTurn = 20.0f / kTurnStepSeconds * kFrame;  // degrees a frame
constexpr int kReplayAfter = 60;
constexpr int kSettledFirst = 10000;  // ranks a way that ends settled above any that does not
constexpr Vec2 kFingerAt{160, 60};

Vec2 turnedClockwise(Vec2 v, float degrees) {
    const float a = -degrees * 3.14159265f / 180.0f;
    const float c = bk::maths::cos(a), s = bk::maths::sin(a);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

Vec2 worldOf(const Node& node) {
    const Node* parent = node.getParent();
    return parent ? parent->convertToWorldSpace(node.getPosition()) : node.getPosition();
}

}  // namespace

bool DrimbleBot::play(Node& layer, Hand& hand) {
    auto* scene = dynamic_cast<Drimble*>(&layer);
    if (!scene) return false;
    if (scene != scene_) {
        scene_ = scene;
        lastRotation_.clear();
        hand.letGo();
        endFrames_ = 0;
    }
    if (scene->isOverlayUp()) return true;  // paused by someone: leave it so
    if (scene->isPointDead()) {
        hand.letGo();
        if (scene->isReplayReady() && ++endFrames_ % (4 * kReplayAfter) == kReplayAfter) {
            Node* end = scene->getEndNode();
            Node* menu = end ? end->getChildByTag(kEndMenuTag) : nullptr;
            Node* replay = menu ? menu->getChildByTag(kReplayItemTag) : nullptr;
            hand.tap(0, replay ? worldOf(*replay) : kFingerAt);
        }
        return true;
    }
    if (runNow(*scene)) {
        if (!hand.isDown(0)) hand.down(0, kFingerAt);
    } else {
        hand.up(0);
    }
    return true;
}

// Whether to hold the finger this frame: a small search over (frames ahead, frames run).
bool DrimbleBot::runNow(const Drimble& scene) {
    const ParticleSystem* pointNode = scene.getPointEmitter();
    if (!pointNode) return false;
    const Vec2 point = scene.convertToWorldSpace(pointNode->getPosition());
    const float stride = std::fabs(scene.getScrollSpeed()) * kFrame;
    if (stride <= 0) return false;

    // Each ring's place relative to its group's centre, turned on frame by frame.
    struct Ring {
        Vec2 centre;                      // of its group, now
        float radius;                     // from it
        std::vector<Vec2> offsetByFrame;  // [t]: from the centre, t frames ahead
    };
    std::vector<Ring> rings;
    std::unordered_map<const Node*, float> rotations;
    const float reachDown = stride * kHorizon;
    for (const Ref<Node>& group : scene.getCircleGroups()) {
        const float rotation = group->getRotation();
        rotations[group.get()] = rotation;
        const auto last = lastRotation_.find(group.get());
        const float turn = last != lastRotation_.end() ? rotation - last->second : kUnknownTurn;
        const Vec2 centre = worldOf(*group);
        for (const Ref<Node>& ring : group->getChildren()) {
            const Vec2 offset = group->convertToWorldSpace(ring->getPosition()) - centre;
            const float radius = offset.length();
            // Nearest and farthest the point comes to the group's centre as the world scrolls.
            const float dx = centre.x - point.x;
            const float yNear = std::clamp(point.y, centre.y - reachDown, centre.y);
            const float nearest = Vec2{dx, yNear - point.y}.length();
            const float farthest = std::max(Vec2{dx, centre.y - point.y}.length(),
                                            Vec2{dx, centre.y - reachDown - point.y}.length());
            if (radius + kClearance < nearest || radius - kClearance > farthest) continue;
            Ring r{centre, radius, {}};
            r.offsetByFrame.reserve(kHorizon + 1);
            for (int t = 0; t <= kHorizon; ++t)
                r.offsetByFrame.push_back(turnedClockwise(offset, turn * static_cast<float>(t)));
            rings.push_back(std::move(r));
        }
    }
    lastRotation_ = std::move(rotations);

    // blocked[t][k]: a ring is within reach of the point t frames ahead after k frames run. A
    // ring t frames ahead blocks one span of k: where its height, lowered k strides, is within
    // reach of the point's.
    const std::size_t side = kHorizon + 1;
    std::vector<char> blocked(side * side, 0);
    for (const Ring& r : rings) {
        for (int t = 0; t <= kHorizon; ++t) {
            const Vec2 at = r.centre + r.offsetByFrame[static_cast<std::size_t>(t)];
            const float dx = at.x - point.x;
            if (std::fabs(dx) >= kClearance) continue;
            const float reach = std::sqrt(kClearance * kClearance - dx * dx);
            const float above = at.y - point.y;  // k strides bring it down to the point
            const int from = std::max(0, static_cast<int>(std::floor((above - reach) / stride)));
            const int to = std::min(t, static_cast<int>(std::ceil((above + reach) / stride)));
            for (int k = from; k <= to; ++k) {
                const float dy = above - stride * static_cast<float>(k);
                if (dx * dx + dy * dy < kClearance * kClearance)
                    blocked[static_cast<std::size_t>(t) * side + static_cast<std::size_t>(k)] = 1;
            }
        }
    }
    const auto clear = [&](int t, int k) {
        return !blocked[static_cast<std::size_t>(t) * side + static_cast<std::size_t>(k)];
    };

    // Standing still at k frames run is safe for good when no ring's circle passes the point.
    const auto settled = [&](int k) {
        for (const Ring& r : rings) {
            const Vec2 centre = r.centre + Vec2{0, -stride * static_cast<float>(k)};
            if (std::fabs(centre.distance(point) - r.radius) < kClearance) return false;
        }
        return true;
    };

    // survive[k]: the last frame reached from (t, k); furthest[k]: the most frames run by the
    // horizon on a way that gets there, ways that end settled first. Filled backwards from the
    // horizon.
    std::vector<int> survive(kHorizon + 2), furthest(kHorizon + 2);
    std::vector<int> nextSurvive(kHorizon + 2), nextFurthest(kHorizon + 2);
    for (int k = 0; k <= kHorizon; ++k) {
        const bool ok = clear(kHorizon, k);
        nextSurvive[static_cast<std::size_t>(k)] = ok ? kHorizon : kHorizon - 1;
        nextFurthest[static_cast<std::size_t>(k)] = !ok ? -1 : settled(k) ? k + kSettledFirst : k;
    }
    for (int t = kHorizon - 1; t >= 1; --t) {
        for (int k = 0; k <= t; ++k) {
            const auto i = static_cast<std::size_t>(k);
            if (!clear(t, k)) {
                survive[i] = t - 1;
                furthest[i] = -1;
                continue;
            }
            // Standing (k) or running on (k + 1); ties go to running.
            const bool run =
                nextSurvive[i + 1] > nextSurvive[i] ||
                (nextSurvive[i + 1] == nextSurvive[i] && nextFurthest[i + 1] >= nextFurthest[i]);
            survive[i] = run ? nextSurvive[i + 1] : nextSurvive[i];
            furthest[i] = run ? nextFurthest[i + 1] : nextFurthest[i];
        }
        std::swap(survive, nextSurvive);
        std::swap(furthest, nextFurthest);
    }
    // nextSurvive / nextFurthest now hold t = 1: k = 1 is running this frame, k = 0 standing.
    if (nextSurvive[1] != nextSurvive[0]) return nextSurvive[1] > nextSurvive[0];
    return nextFurthest[1] >= nextFurthest[0];
}

}  // namespace autoplay
