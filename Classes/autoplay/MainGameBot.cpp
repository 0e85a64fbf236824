#include "MainGameBot.h"

#include <cmath>
#include <vector>

#include "bk/Maths.h"
#include "brakkel/BrakkelMain.h"
#include "brakkel/BrakkelRules.h"
#include "shared/VisibleRect.h"

using namespace bk;
using namespace brakkel;

namespace autoplay {

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr int kHorizon = 120;        // frames looked ahead
constexpr float kNearMiss = 21.0f;   // closer than this counts as a hit (the game's is 20)
constexpr float kComfort = 46.0f;    // closer than this costs a little
constexpr float kCoinReach = 17.0f;  // a coin this close is surely taken
constexpr float kBoxReach = 44.0f;   // ... a treasure box
constexpr int kReplayAfter = 150;    // frames on the game-over panel before replay
constexpr int kTitleWait = 30;       // frames on the title before the tap
constexpr Vec2 kLeftHalf{60, 240}, kRightHalf{260, 240};

// Movers filed by frame and angle: kBins bins round the globe; a point within kComfort of the
// ship is never more than kBinsAround bins from it (the ship's circle is 92 points out and
// movers land 70 points from the centre, so kComfort spans under 35 degrees there).
constexpr int kBins = 24;
constexpr int kBinsAround = 3;

struct Near {
    int mover;
    Vec2 at;
};

std::size_t binOf(int t, Vec2 fromCentre) {
    const float turn = bk::maths::atan2(fromCentre.y, fromCentre.x) / (2 * 3.14159265f) + 1.0f;
    const int bin = static_cast<int>(turn * kBins) % kBins;
    return static_cast<std::size_t>(t * kBins + bin);
}

struct Mover {
    Vec2 at, step;  // now, and its move a frame
    bool coin;
};

// The steering as BrakkelMain plays it: the touch lands at the start of the frame, then the
// pivot turns and the speed follows the finger.
struct Ship {
    float rotation, speed;
    bool left, held;
};

Ship advance(Ship s, MainGameBot::Steer want, float maxSpeed) {
    if (want == MainGameBot::Steer::Coast) {
        s.held = false;
    } else {
        const bool left = want == MainGameBot::Steer::Left;
        if (!s.held || s.left != left) {  // a new touch
            s.speed = maxSpeed / 4 * 3;
            s.left = left;
            s.held = true;
        }
    }
    s.rotation += (s.left ? -s.speed : s.speed) * kFrame;
    s.speed += s.held ? (maxSpeed - s.speed) * kFrame : -s.speed * kFrame * 5;
    return s;
}

// The pivot turns clockwise by its rotation: the ship's point for another rotation.
Vec2 shipAt(Vec2 centre, Vec2 offset, float turnedDegrees) {
    const float a = -turnedDegrees * 3.14159265f / 180.0f;
    const float c = bk::maths::cos(a), s = bk::maths::sin(a);
    return centre + Vec2{offset.x * c - offset.y * s, offset.x * s + offset.y * c};
}

struct Plan {
    MainGameBot::Steer first, then;
    int switchAt;  // frame of the change of mind
};

std::vector<Plan> allPlans() {
    using S = MainGameBot::Steer;
    std::vector<Plan> plans;
    for (S first : {S::Left, S::Right, S::Coast}) {
        plans.push_back({first, first, kHorizon});
        for (int at : {4, 10, 20, 35, 60, 90}) {
            for (S then : {S::Left, S::Right, S::Coast}) {
                if (then != first) plans.push_back({first, then, at});
            }
        }
    }
    return plans;
}

}  // namespace

bool MainGameBot::play(Node& layer, Hand& hand) {
    auto* game = dynamic_cast<BrakkelMain*>(&layer);
    if (!game) return false;
    if (game != game_) {  // a new run: nothing seen before applies
        game_ = game;
        lastSeen_.clear();
        hand.letGo();
        holding_ = Steer::Coast;
        overFrames_ = waitFrames_ = 0;
    }
    if (game->isGameOver()) {
        hand.letGo();
        holding_ = Steer::Coast;
        // Tapped again now and then, should the first tap land while something covers it.
        if (++overFrames_ % (2 * kReplayAfter) == kReplayAfter) {
            Node* panel = game->getEndPanel();
            Node* replay = panel ? panel->getChildByTag(kReplayButtonTag) : nullptr;
            if (replay && replay->getParent())
                hand.tap(0, replay->getParent()->convertToWorldSpace(replay->getPosition()));
        }
        return true;
    }
    overFrames_ = 0;
    if (game->isRoundsStarted()) {
        steer(*game, hand);
    } else if (!game->isIntroStarted() && ++waitFrames_ >= kTitleWait) {
        hand.tap(0, kLeftHalf);  // clear of the title's buttons
        waitFrames_ = 0;
    }
    return true;
}

void MainGameBot::hold(Steer want, Hand& hand) {
    if (want == holding_) return;
    holding_ = want;
    if (want == Steer::Coast)
        hand.up(0);
    else
        hand.down(0, want == Steer::Left ? kLeftHalf : kRightHalf);
}

void MainGameBot::steer(const BrakkelMain& game, Hand& hand) {
    const Node* pivot = game.getWorldPivot();
    if (!pivot) return;
    const Vec2 centre = VisibleRect::center();
    const Vec2 ship = game.shipWorldPosition();
    const float flight = kFlightSpeed * speedFactor(game.getRoundIndex()) * kFrame;

    std::vector<Mover> movers;
    std::unordered_map<const Node*, Vec2> seen;
    for (const Ref<Node>& pattern : game.getActivePatterns()) {
        for (const Ref<Node>& child : pattern->getChildren()) {
            if (child->getTag() == kSpentTag || !child->isVisible()) continue;
            const Vec2 at = pattern->convertToWorldSpace(child->getPosition());
            seen[child.get()] = at;
            Vec2 step;
            if (auto last = lastSeen_.find(child.get()); last != lastSeen_.end()) {
                step = at - last->second;
            } else {
                const float d = at.distance(centre);  // first sight: assume it flies straight in
                step = d > 0 ? (centre - at) * (flight / d) : Vec2{};
            }
            // One that cannot come near the ship's circle within the horizon does not matter.
            const float band = std::fabs(at.distance(centre) - ship.distance(centre));
            if (band > step.length() * kHorizon + kComfort) continue;
            movers.push_back({at, step, isCoinSize(child->getContentSize())});
        }
    }
    lastSeen_ = std::move(seen);

    std::vector<Vec2> boxes;
    for (const Ref<Node>& holder : game.getTreasureBoxes()) {
        const Vec2 box = holder->getChildren().empty()
                             ? Vec2{0, kTreasureBoxLift}
                             : holder->getChildren().front()->getPosition();
        boxes.push_back(holder->convertToWorldSpace(box + Vec2{0, kTreasureBoxReach}));
    }

    // Where each mover will be, frame by frame, kept only while it is near the ship's circle
    // (and has not landed), filed by its angle round the globe: a plan's ship then looks at the
    // few bins around its own angle.
    const float circle = ship.distance(centre);
    std::vector<std::vector<Near>> bins(static_cast<std::size_t>((kHorizon + 1) * kBins));
    for (std::size_t i = 0; i < movers.size(); ++i) {
        for (int t = 1; t <= kHorizon; ++t) {
            const Vec2 p = movers[i].at + movers[i].step * static_cast<float>(t);
            const float r = p.distance(centre);
            if (r < kGlobeHitDistance) break;  // landed: gone from then on
            if (std::fabs(r - circle) > kComfort) continue;
            bins[binOf(t, p - centre)].push_back({static_cast<int>(i), p});
        }
    }

    const Ship now{pivot->getRotation(), game.getTurnSpeed(), game.isSteeringLeft(),
                   game.isTouchHeld()};
    const float maxSpeed = game.getMaxTurnSpeed();
    static const std::vector<Plan> plans = allPlans();
    std::vector<char> taken(movers.size() + boxes.size());

    const Plan* best = nullptr;
    float bestScore = 0;
    for (const Plan& plan : plans) {
        std::fill(taken.begin(), taken.end(), 0);
        Ship s = now;
        float score = 0;
        for (int t = 1; t <= kHorizon; ++t) {
            s = advance(s, t <= plan.switchAt ? plan.first : plan.then, maxSpeed);
            const Vec2 at = shipAt(centre, ship - centre, s.rotation - now.rotation);
            const float weight = 1.0f - 0.5f * static_cast<float>(t) / kHorizon;
            bool struck = false;
            const std::size_t home = binOf(t, at - centre);
            const std::size_t row = home - home % kBins;
            for (int b = -kBinsAround; b <= kBinsAround; ++b) {
                const std::size_t bin = row + (home - row + kBins + b) % kBins;
                for (const Near& n : bins[bin]) {
                    const float d = n.at.distance(at);
                    const auto i = static_cast<std::size_t>(n.mover);
                    if (movers[i].coin) {
                        if (d < kCoinReach && !taken[i]) {
                            taken[i] = 1;
                            score += 3 * weight;
                        }
                    } else if (d < kNearMiss) {
                        struck = true;
                    } else if (d < kComfort) {
                        score -= (kComfort - d) * 0.5f * weight;
                    }
                }
            }
            if (struck) {  // the sooner, the worse
                score -= 1000.0f * (2.0f - static_cast<float>(t) / kHorizon);
                break;
            }
            for (std::size_t b = 0; b < boxes.size(); ++b) {
                if (!taken[movers.size() + b] && boxes[b].distance(at) < kBoxReach) {
                    taken[movers.size() + b] = 1;
                    score += 5 * weight;
                }
            }
        }
        if (plan.first == holding_) score += 0.5f;  // no needless fresh touches
        if (!best || score > bestScore) {
            best = &plan;
            bestScore = score;
        }
    }
    hold(best->first, hand);
}

}  // namespace autoplay
