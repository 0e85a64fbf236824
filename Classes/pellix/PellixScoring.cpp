// Points and what they bring: the pop-ups beside the dot, the four-digit score, the speed-ups at
// fixed scores, and the all-blue skill a full combo meter starts.
#include "PellixMain.h"
#include "PellixNodes.h"
#include "PellixRules.h"
#include "bk/Actions.h"
#include "bk/Log.h"
#include "shared/VisibleRect.h"
#include "shared/ZefHelper.h"

using namespace bk;
using namespace pellix;

namespace {

// Hops in beside the dot, stays a moment, fades and goes.
void popUp(LabelTTF* label, float stay) {
    // The hop and the fade-in run together, so the longer one, 0.2 s, sets their time. With a stay
    // of 0.2 the label lives 0.6 s, with 2.0 it lives 2.4 s. The hop ends where it began, and
    // RemoveSelf has to come last.
    label->runAction(
        Sequence::create(Spawn::create(JumpBy::create(0.2f, {0, 0}, 5, 1), FadeIn::create(0.1f)),
                         DelayTime::create(stay), FadeOut::create(0.2f), RemoveSelf::create()));
}

Ref<LabelTTF> popUpLabel(const std::string& text, float size, Vec2 at) {
    auto label = LabelTTF::create(text, kFont, size, {}, TextHAlignment::Left);
    // The anchor is the middle of the left edge, so a longer text grows to the right, away from
    // the dot.
    label->setAnchorPoint({0, 0.5f});
    label->setPosition(at);
    // Starts unseen; the fade-in of popUp is what makes it appear.
    label->setOpacity(0);
    return label;
}

}  // namespace

// The score, its display and the speed-up check go on without a player node; only the pop-up is
// left out.
void PellixMain::showScoreNearDot(int points) {
    Node* player = playerNode.get();
    auto label = popUpLabel(std::to_string(points), 20, {20, 0});
    score += points;
    if (player) {
        player->addChild(label, kPopUpZ);
        popUp(label.get(), 0.2f);
    }
    if (LabelTTF* display = scoreLabel.get()) display->setString(paddedScore(score));

    // One threshold a call: a sweep past two takes the second at the next hit.
    if (nextSpeedUpIndex < static_cast<int>(speedUpScores.size()) &&
        score >= speedUpScores[static_cast<std::size_t>(nextSpeedUpIndex)]) {
        // Moving the index on takes each threshold once. With thresholds 10 and 50, a score going
        // from 8 to 53 takes 10 now and 50 at the next call.
        ++nextSpeedUpIndex;
        showSpeedPlusNearDot(static_cast<int>(kSpeedUpStep));
    }
}

void PellixMain::showSpeedPlusNearDot(int amount) {
    // Downward speed is negative, so subtracting makes the fall faster: -250 less 50 is -300. This
    // comes before the player check, so the speed changes even when no label can be shown.
    scrollSpeed -= static_cast<float>(amount);
    Node* player = playerNode.get();
    if (!player) return;
    auto label = popUpLabel("SPEED UP", 30, {20, -15});
    label->setColor(toColor(kSpeedUpYellow));
    player->addChild(label, kPopUpZ);
    popUp(label.get(), 2.0f);
}

void PellixMain::startSkillAllBlueWithDuration(float duration) {
    // Must be saved before the doubling: -250 is kept, the skill runs at -500, and
    // stopSkillAllBlueWithDuration puts -250 back.
    savedScrollSpeed = scrollSpeed;
    scrollSpeed *= 2;

    auto backdrop = Sprite::create("pelx_combo_bg.png");
    ZefHelper::scaleToSize(backdrop.get(), {VisibleRect::right().x, VisibleRect::top().y});
    backdrop->setPosition(VisibleRect::center());
    backdrop->setOpacity(0);
    // The ending finds the backdrop again by this tag.
    addChild(backdrop, kSkillBackdropZ, kSkillBackdropTag);
    backdrop->runAction(FadeIn::create(kFade));

    isSkillActive = true;
    // The dot grows to scale 1 and the tail to 2; the ending brings them back to 0.5 and 1.
    if (Node* player = playerNode.get()) {
        if (Node* dot = player->getChildByTag(kPlayerDotTag))
            dot->runAction(EaseBackOut::create(ScaleTo::create(kFade, 1.0f)));
        if (Node* tail = player->getChildByTag(kTailTag))
            tail->runAction(EaseBackOut::create(ScaleTo::create(kFade, 2.0f)));
    }
    collisionDistance = kSkillHitDistance;
    makeAllBlue();
    // Both combo bars shrink to no width over the same time the skill lasts, so they run out as it
    // ends.
    for (ColorLayer* bar : {comboBarLeft.get(), comboBarRight.get()}) {
        if (bar) bar->runAction(ScaleTo::create(duration, 0, 1));
    }
    // Runs the ending once, after `duration` seconds.
    scheduleOnce(
        "stopSkillAllBlueWithDuration",
        [this](float elapsed) { stopSkillAllBlueWithDuration(elapsed); }, duration);
}

void PellixMain::stopSkillAllBlueWithDuration(float) {
    if (Node* backdrop = getChildByTag(kSkillBackdropTag)) {
        // The backdrop stays a child while it fades for 0.2 s. Without its tag, a lookup in that
        // time can't mistake it for the backdrop of a new skill.
        backdrop->setTag(0);
        backdrop->runAction(Sequence::create(FadeOut::create(kFade), RemoveSelf::create()));
    } else if (!missingBackdropLogged) {
        // Something took the backdrop away; the rest of the ending still has to happen.
        missingBackdropLogged = true;
        bk::log("pellix: the skill backdrop (tag %d) is gone; ending the skill without it",
                kSkillBackdropTag);
    }
    scrollSpeed = savedScrollSpeed;
    collisionDistance = kHitDistance;
    if (Node* player = playerNode.get()) {
        if (Node* dot = player->getChildByTag(kPlayerDotTag))
            dot->runAction(EaseBackOut::create(ScaleTo::create(kFade, 0.5f)));
        if (Node* tail = player->getChildByTag(kTailTag))
            tail->runAction(EaseBackOut::create(ScaleTo::create(kFade, 1.0f)));
    }
    isSkillActive = false;
    restoreColor();
}

// Tints the kUntagged dots of the listed segments; restoreColor later goes through the same tag to
// turn them red again or keep them blue.
void PellixMain::makeAllBlue() {
    for (const Ref<Node>& segment : segments) {
        if (segment->getTag() == kGuideTextTag) continue;
        ZefHelper::tintAllChildWithTagToColor(segment.get(), kUntagged, 0.1f, toColor(kBlue));
    }
}

void PellixMain::restoreColor() {
    // Containers below this line become blue dots for good, the others are tinted back to red.
    // With the top at 1136 the line is 1336: a container at 1300 stays blue, one at 1400 turns
    // red.
    const float keepBlueBelow = VisibleRect::top().y + kKeepBlueBelowTop;
    for (const Ref<Node>& segment : segments) {
        if (segment->getTag() == kGuideTextTag) continue;
        Node* container = dotContainerOf(segment.get());
        // The container's own y: for a one-child segment the child's y inside it.
        if (container->getPositionY() < keepBlueBelow)
            ZefHelper::markAllChildToTag(container, kBlueTag);
        else
            ZefHelper::tintAllChildWithTagToColor(container, kUntagged, kFade, toColor(kRed));
    }
}
