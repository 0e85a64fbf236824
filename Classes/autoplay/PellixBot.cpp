#include "PellixBot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "bk/AnimationManager.h"
#include "bk/Maths.h"
#include "bk/NodeGraph.h"
#include "pellix/PellixMain.h"
#include "pellix/PellixNodes.h"
#include "pellix/PellixRules.h"
#include "shared/VisibleRect.h"

using namespace bk;
using namespace pellix;

namespace autoplay {

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr int kHorizon = 50;          // frames looked ahead
constexpr float kCell = 3.0f;         // points between two places of the grid
constexpr int kReachCells = 4;        // the dot moves at most this many cells a frame
constexpr float kRedMargin = 1.5f;    // beyond the game's hit distance
constexpr float kRedComfort = 14.0f;  // ... and a little cost closer than this
constexpr float kTakeMargin = 3.0f;   // a blue dot this far inside the hit distance is taken
constexpr float kSkillFrames = kSkillSeconds * 60;
constexpr int kSkillEndGuard = 12;  // frames before the skill's end when red is red again
constexpr int kReplayAfter = 90;
constexpr float kFingerY = 40;
constexpr float kFingerEdge = 4;
constexpr float kNever = -std::numeric_limits<float>::infinity();
constexpr const char* kTimeline = "Default Timeline";  // a mode's turn or slide

enum class Kind { Red, Blue, Green };

struct Dot {
    std::vector<Vec2> path;  // [t]: where it is t frames ahead
    Kind kind;
};

Vec2 turnedClockwise(Vec2 v, float degrees) {
    const float a = -degrees * 3.14159265f / 180.0f;
    const float c = bk::maths::cos(a), s = bk::maths::sin(a);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

}  // namespace

bool PellixBot::play(Node& layer, Hand& hand) {
    auto* scene = dynamic_cast<PellixMain*>(&layer);
    if (!scene) return false;
    ++frame_;
    if (scene != scene_) {
        scene_ = scene;
        lastSeen_.clear();
        hand.letGo();
        skillSince_ = -1;
        endFrames_ = 0;
    }
    if (scene->getIsPaused()) return true;
    if (scene->getIsGameOver()) {
        hand.letGo();
        Node* end = scene->getEndNode();
        Node* menu = end ? end->getChildByTag(50) : nullptr;
        Node* replay = menu ? menu->getChildByTag(3) : nullptr;
        if (replay && ++endFrames_ % (4 * kReplayAfter) == kReplayAfter)
            hand.tap(0, menu->convertToWorldSpace(replay->getPosition()));
        return true;
    }
    if (scene->getIsSkillActive() && skillSince_ < 0) skillSince_ = frame_;
    if (!scene->getIsSkillActive()) skillSince_ = -1;

    const Node* player = scene->getPlayerNode();
    if (!player) return true;
    const float x = player->getPositionX();
    const float right = VisibleRect::right().x;
    if (!hand.isDown(0)) {  // starts the run and steers from here on
        hand.down(0, {std::clamp(x, kFingerEdge, right - kFingerEdge), kFingerY});
        return true;
    }
    if (!scene->getIsStarted()) return true;
    const float target = nextX(*scene);
    // The dot moves 1.2 times as far as the finger.
    const float fingerX = hand.where(0).x + (target - x) / kDragFactor;
    if (fingerX < kFingerEdge || fingerX > right - kFingerEdge) {
        hand.up(0);  // at the edge of the glass: lift and put the finger down again
        return true;
    }
    hand.moveTo(0, {fingerX, kFingerY});
    return true;
}

float PellixBot::nextX(const PellixMain& scene) {
    const Node* player = scene.getPlayerNode();
    const Vec2 me = player->getPosition();
    const bool skill = scene.getIsSkillActive();
    const float hit = scene.getCollisionDistance();
    const int skillLeft =
        skill ? static_cast<int>(kSkillFrames) - static_cast<int>(frame_ - skillSince_) : 0;
    const Vec2 fall{0, scene.getScrollSpeed() * kFrame};

    // Each dot carried on as its segment and its container moved in the last frame: the segment
    // falling at the same speed, the container (which turns about its anchor) turning at the
    // same rate and sliding as its timeline slides it, to and fro about the segment's middle.
    std::vector<Dot> dots;
    std::unordered_map<const Node*, Motion> seen;
    for (const Ref<Node>& segment : scene.getSegments()) {
        if (segment->getTag() == kGuideTextTag || !segment->getParent()) continue;
        Node* container = dotContainerOf(segment.get());
        const bool held = container != segment.get();
        const Motion now{segment->getParent()->convertToWorldSpace(segment->getPosition()),
                         held ? container->getPosition() : Vec2{}, container->getRotation()};
        seen[container] = now;
        const auto last = lastSeen_.find(container);
        const bool known = last != lastSeen_.end();
        const Vec2 fallBy = known ? now.segment - last->second.segment : fall;
        const Vec2 slideBy = known ? now.slide - last->second.slide : Vec2{};
        const float turn = known ? now.rotation - last->second.rotation : 0;
        float swing = 0;  // radians a frame of the to and fro, when it slides
        if (const AnimationManager* anim = held ? animationManagerOf(segment.get()) : nullptr) {
            const float seconds =
                anim->getSequenceDuration(kTimeline) / std::max(anim->getAnimationSpeed(), 0.01f);
            if (seconds > 0) swing = 2 * 3.14159265f / (seconds * 60);
        }
        std::vector<Vec2> centres;  // the container's anchor, frame by frame
        centres.reserve(kHorizon + 1);
        for (int t = 0; t <= kHorizon; ++t) {
            const auto k = static_cast<float>(t);
            const Vec2 slide = swing > 0 ? now.slide * bk::maths::cos(swing * k) +
                                               slideBy * (bk::maths::sin(swing * k) / swing)
                                         : now.slide + slideBy * k;
            centres.push_back(now.segment + fallBy * k + slide);
        }
        for (const Ref<Node>& dot : container->getChildren()) {
            if (dot->getTag() == kCollectedTag) continue;
            const Vec2 at = container->convertToWorldSpace(dot->getPosition());
            const Vec2 arm = at - centres[0];
            const float radius = arm.length();
            // Far above what the horizon can bring down, or passed: not of interest.
            if (at.y - me.y > std::fabs(fallBy.y) * kHorizon + 2 * radius + 2 * hit + 40) continue;
            if (at.y + radius < me.y - 2 * hit && fallBy.y <= 0) continue;
            // Untagged dots are red for the bot even while tinted: the tint of the skill fades
            // back to red when it ends.
            const Kind kind = dot->getTag() == kGreenTag  ? Kind::Green
                              : dot->getTag() == kBlueTag ? Kind::Blue
                                                          : Kind::Red;
            Dot d{{}, kind};
            d.path.reserve(kHorizon + 1);
            for (int t = 0; t <= kHorizon; ++t) {
                const float k = static_cast<float>(t);
                d.path.push_back(centres[static_cast<std::size_t>(t)] +
                                 turnedClockwise(arm, turn * k));
            }
            dots.push_back(std::move(d));
        }
    }
    lastSeen_ = std::move(seen);

    const float left = kEdgeMargin, right = VisibleRect::right().x - kEdgeMargin;
    const int cells = static_cast<int>((right - left) / kCell) + 1;
    const auto xOf = [&](int c) { return std::min(left + kCell * static_cast<float>(c), right); };

    // reward[t][c]: what being at cell c in frame t brings; kNever where a red dot strikes.
    std::vector<std::vector<float>> reward(kHorizon + 1, std::vector<float>(cells, 0.0f));
    for (const Dot& d : dots) {
        float closest = std::numeric_limits<float>::max();
        int closestT = -1;
        for (int t = 1; t <= kHorizon; ++t) {
            const Vec2 p = d.path[static_cast<std::size_t>(t)];
            const float dy = std::fabs(p.y - me.y);
            const bool red = d.kind == Kind::Red && !(skill && t < skillLeft - kSkillEndGuard);
            const float reach = skill && t < skillLeft ? kSkillHitDistance : kHitDistance;
            if (red && dy < reach + kRedComfort) {
                for (int c = 0; c < cells; ++c) {
                    const float dist = Vec2{xOf(c) - p.x, p.y - me.y}.length();
                    if (dist < reach + kRedMargin)
                        reward[t][c] = kNever;
                    else if (dist < reach + kRedComfort)
                        reward[t][c] -= 0.3f;
                }
            }
            if (!red && dy < closest) {
                closest = dy;
                closestT = t;
            }
        }
        if (closestT < 0) continue;
        const Vec2 p = d.path[static_cast<std::size_t>(closestT)];
        const float gain = d.kind == Kind::Green ? 10.0f : 1.0f;
        for (int c = 0; c < cells; ++c) {
            if (Vec2{xOf(c) - p.x, p.y - me.y}.length() < hit - kTakeMargin)
                reward[closestT][c] += gain;
        }
    }

    // value[c]: the best sum from frame t on, starting at cell c; survive[c] as a fallback
    // when every way meets red.
    std::vector<float> value(cells, 0.0f), next(cells, 0.0f);
    std::vector<int> survive(cells, kHorizon), nextSurvive(cells, kHorizon);
    for (int t = kHorizon; t >= 1; --t) {
        for (int c = 0; c < cells; ++c) {
            if (reward[t][c] == kNever) {
                value[c] = kNever;
                survive[c] = t - 1;
                continue;
            }
            float best = t == kHorizon ? 0.0f : kNever;
            int longest = t == kHorizon ? kHorizon : 0;
            if (t < kHorizon) {
                for (int n = std::max(0, c - kReachCells);
                     n <= std::min(cells - 1, c + kReachCells); ++n) {
                    best = std::max(best, next[n]);
                    longest = std::max(longest, nextSurvive[n]);
                }
            }
            value[c] = best == kNever ? kNever : best * 0.98f + reward[t][c];
            survive[c] = longest;
        }
        std::swap(value, next);
        std::swap(survive, nextSurvive);
    }

    // next / nextSurvive now hold frame 1: the cells the dot can reach from where it is.
    const int here = std::clamp(static_cast<int>(std::lround((me.x - left) / kCell)), 0, cells - 1);
    int choice = here;
    for (int c = std::max(0, here - kReachCells); c <= std::min(cells - 1, here + kReachCells);
         ++c) {
        const bool longer = nextSurvive[c] > nextSurvive[choice];
        const bool sameLength = nextSurvive[c] == nextSurvive[choice];
        const bool better = next[c] > next[choice] + 1e-4f;
        const bool asGoodNearer =
            next[c] >= next[choice] - 1e-4f && std::abs(c - here) < std::abs(choice - here);
        if (longer || (sameLength && (better || asGoodNearer))) choice = c;
    }
    return xOf(choice);
}

}  // namespace autoplay
