// Rounds of obstacle patterns: eight launches a round, each drawn from the round's list and
// launched once half of the previous pattern's lifetime has passed, so two always overlap. From
// the second round on every launch also drops a treasure box onto the globe.
#include <cstdio>

#include "BrakkelMain.h"
#include "BrakkelRules.h"
#include "OutlinedLabel.h"
#include "bk/Actions.h"
#include "bk/Log.h"
#include "bk/NodeGraph.h"
#include "shared/GameRandom.h"
#include "shared/VisibleRect.h"

using namespace bk;
using namespace brakkel;

namespace {
const char* const kRoundTickKey = "updateCurrentGameSubRounds";
const char* const kPatternTimeline = "Default Timeline";
}  // namespace

void BrakkelMain::startGameRounds(float) {
    roundsStarted = true;
    subRoundInterval = 0;
    beginCurrentGameRounds(0);
}

void BrakkelMain::beginCurrentGameRounds(float) {
    showRoundBanner();
    subRoundClock = 0;
    // Scheduling it again at a round change only sets the same interval.
    schedule(
        kRoundTickKey, [this](float dt) { updateCurrentGameSubRounds(dt); }, kRoundTick);
}

void BrakkelMain::showRoundBanner() {
    char text[32];
    std::snprintf(text, sizeof text, "ROUND %d", roundIndex + 1);
    auto banner = OutlinedLabel::create(text, kFont, kBannerFontSize);
    banner->setColor(Color3B::white());
    banner->setPosition({160, VisibleRect::top().y + 200});
    addChild(banner, kBannerZ);
    banner->runAction(Sequence::create({
        EaseIn::create(MoveTo::create(0.2f, VisibleRect::center()), 0.6f),
        DelayTime::create(1.0f),
        EaseIn::create(MoveTo::create(0.2f, {160, VisibleRect::bottom().y - 200}), 0.6f),
        // Below the screen no one sees it again; one a round would pile up over a long run.
        RemoveSelf::create(),
    }));
}

void BrakkelMain::updateCurrentGameSubRounds(float dt) {
    if (gameOver) return;
    subRoundClock += dt;
    if (subRoundClock >= subRoundInterval) {
        subRoundClock = 0;
        if (subRoundIndex == kPatternsPerRound) {
            ++roundIndex;
            subRoundIndex = 0;
            beginCurrentGameRounds(0);
            return;  // the tick of a round change sweeps nothing
        }
        const PatternList& candidates = patternsFor(*roundTable, roundIndex, subRoundIndex);
        if (candidates.empty()) {
            // Only a broken table gets here: count the launch so the rounds go on.
            bk::log("round %d has no patterns to launch", roundIndex + 1);
            subRoundInterval = nextLaunchInterval(kFallbackLifetime);
            ++subRoundIndex;
        } else {
            const std::string& file = candidates[game::randomIndex(candidates.size())];
            subRoundInterval = nextLaunchInterval(launchPattern(file, speedFactor(roundIndex)));
            if (roundIndex > 0) generateTreasureBox();
        }
    }
    sweepFinishedPatterns();
}

// Puts the pattern on the globe, starts it and returns its lifetime.
float BrakkelMain::launchPattern(const std::string& file, float speed) {
    Ref<Node> pattern = loadNodeGraph(file, this);
    pattern->setAnchorPoint({0.5f, 0.5f});
    pattern->setPosition({160, VisibleRect::center().y});
    addChild(pattern, kPatternZ);

    float lifetime = 0;
    if (isAnimatedPattern(file)) {
        AnimationManager* anim = animationManagerOf(pattern.get());
        anim->setAnimationSpeed(speed);
        anim->runAnimationsForSequenceNamed(kPatternTimeline);
        lifetime = animatedLifetime(anim->getSequenceDuration(kPatternTimeline), speed);
    } else {
        lifetime = unanimatedLifetime(flyChildrenIn(pattern.get(), speed));
    }
    lifetime = usableLifetime(lifetime);

    Handle<Node> handle(pattern);
    pattern->runAction(Sequence::create({DelayTime::create(lifetime), CallFunc::create([handle] {
                                             if (Node* p = handle.get()) p->setTag(kFinishedTag);
                                         })}));
    pattern->setRotation(patternRotation(static_cast<int>(game::randomIndex(8))));
    activePatterns.pushBack(pattern);
    ++subRoundIndex;
    return lifetime;
}

// Flies every child of a pattern without animation straight at the globe's centre, at the same
// speed whatever its distance; returns the longest flight.
float BrakkelMain::flyChildrenIn(Node* pattern, float speed) {
    const Vec2 centre = VisibleRect::center();
    const Vec2 target = pattern->convertToNodeSpace(centre);
    float longest = 0;
    for (const Ref<Node>& child : pattern->getChildren()) {
        const Vec2 start = pattern->convertToWorldSpace(child->getPosition());
        const float seconds = flightTime(start.distance(centre), speed);
        child->setScale(static_cast<float>(kChildScaleLow + game::random01() * kChildScaleSpread));
        child->stopAllActions();
        child->runAction(EaseOut::create(MoveTo::create(seconds, target), 1.0f));
        longest = std::max(longest, seconds);
    }
    return longest;
}

void BrakkelMain::sweepFinishedPatterns() {
    std::size_t i = 0;
    while (i < activePatterns.size()) {
        Node* pattern = activePatterns[i];
        if (pattern->getTag() == kFinishedTag) {
            pattern->removeFromParent();
            activePatterns.eraseAt(i);
        } else {
            ++i;
        }
    }
}

void BrakkelMain::generateTreasureBox() {
    auto holder = Node::create();
    Ref<Node> box = loadNodeGraph("bk_earth_box.ccbi", this);
    box->setPosition({0, kTreasureBoxLift});
    holder->addChild(box);
    treasureBoxes.pushBack(holder);
    addChild(holder, kTreasureBoxZ);
    holder->setRotation(static_cast<float>(game::random01() * 360.0));
    holder->setPosition(VisibleRect::center());
}
