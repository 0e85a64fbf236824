// The play loop: the first touch starts the run, drags steer the dot, and every frame segments
// are spawned above the screen, moved down, hit-tested and removed once they are below it.
#include "PellixMain.h"
#include "PellixNodes.h"
#include "PellixRules.h"
#include "bk/Actions.h"
#include "bk/Director.h"
#include "bk/Log.h"
#include "bk/NodeGraph.h"
#include "shared/GameFonts.h"
#include "shared/GameRandom.h"
#include "shared/SceneByName.h"
#include "shared/VisibleRect.h"
#include "shared/ZefHelper.h"

using namespace bk;
using namespace pellix;

namespace {

void playEffect(const char* file) {
    Director::getInstance().audio().playEffect(file, false, 1.0f, 0.0f, 1.0f);
}

}  // namespace

// --- touches -------------------------------------------------------------------------------------

bool PellixMain::onTouchBegan(Touch*) {
    // A touch refused here gets no drags. The first touch starts the run even when the checks
    // below then refuse it, and when they pass, the same touch steers at once. Actions running on
    // the player itself, such as the swell and shrink in hitRed, also block steering.
    if (isPaused) return false;
    if (!isStarted) startRun();
    return canSteer && !isGameOver && playerNode && playerNode->getNumberOfRunningActions() == 0;
}

// Checked again because a drag accepted before a red hit can still be moving afterwards.
void PellixMain::onTouchMoved(Touch* touch) {
    if (isGameOver) return;
    steer(touch);
}

void PellixMain::onTouchEnded(Touch*) {}

// Setting isStarted is what lets moveAndFindHit move the segments; until then they only gather
// above the screen. The start speed is negative because y grows upwards and the segments come
// down.
void PellixMain::startRun() {
    scrollSpeed = kStartScrollSpeed;
    isStarted = true;
    bk::log("pellix: run started");
    if (Node* tail = playerNode->getChildByTag(kTailTag)) {
        tail->setVisible(true);
        // Hidden by opacity before the fade, so the tail does not flash at full strength when it
        // is made visible.
        tail->setOpacity(0);
        tail->runAction(FadeIn::create(kFade));
    }
    for (Sprite* title : {tapToStartSprite.get(), logoSprite.get()}) {
        if (title) title->runAction(Sequence::create(FadeOut::create(kFade), RemoveSelf::create()));
    }
    if (Menu* menu = pauseButtonMenu.get()) menu->runAction(FadeIn::create(kFade));
    if (LabelTTF* label = scoreLabel.get()) label->runAction(FadeIn::create(kFade));
    if (ParticleSystem* emitter = playerEmitter.get())
        emitter->setEmissionRate(emissionRateFor(comboPoints));
    auto guide = loadNodeGraph(ZefHelper::convertToLocalFile("pelx_word_guide.ccbi"), this);
    guide->setPosition(VisibleRect::center());
    addChild(guide, kGuideZ);
    guideNode = guide;
    if (PellixMarks* marks = colourMarks.get()) marks->markGuide(guide.get());
}

// Moves the player by the finger's sideways travel since its last position, not to the finger, so
// a touch can begin anywhere. A travel of 10 points gives dx = 12 and turns the tail by 4. The
// turn uses dx before clamping, so the tail still swings while the dot is held at an edge.
void PellixMain::steer(Touch* touch) {
    Node* player = playerNode.get();
    if (!player) return;
    const float dx = (touch->getLocation() - touch->getPreviousLocation()).x * kDragFactor;
    player->setPositionX(clampPlayerX(player->getPositionX() + dx, VisibleRect::right().x));
    if (Node* tail = player->getChildByTag(kTailTag))
        tail->setRotation(tail->getRotation() + dx * kTailTurnPerPoint);
}

// --- the frame -----------------------------------------------------------------------------------

void PellixMain::update(float dt) {
    if (Node* player = playerNode.get()) {
        if (Node* tail = player->getChildByTag(kTailTag)) {
            const float r = tail->getRotation();
            // Takes off a share of the tail's turn in proportion to the frame time, so it swings
            // back quickly at first and then slowly: at dt = 1/60 a turn of 12 becomes 11.
            tail->setRotation(r - r * dt * kTailRelax);
        }
    }
    updateGamePlay(dt);
}

// One frame in a fixed order: spawn, move and test, resolve, then remove. At most one segment is
// spawned per frame, so an empty list fills over several frames and stops at ten.
void PellixMain::updateGamePlay(float dt) {
    if (segments.size() <= kMaxSegmentsBeforeSpawn) spawnSegment();

    std::vector<Node*> leaving;
    Node* hit = moveAndFindHit(dt, leaving);
    // At most one dot is resolved per frame. This comes before the removals, so the plain pointer
    // still belongs to a segment in the scene.
    if (hit && hit->getTag() != kCollectedTag && !isGameOver) resolveHit(hit);

    // Removed only now because moveAndFindHit was still walking the list when it noted them. The
    // hold keeps the node alive until both the scene and the list have let go of it.
    for (Node* segment : leaving) {
        Ref<Node> hold = segment->shared_from_this();
        segment->removeFromParent();
        segments.erase(segment);
    }
}

// Adds the next segment: a guide text if one is set for this segment number, otherwise a random
// mode. With no mode files it returns before counting, so the number is not used up.
void PellixMain::spawnSegment() {
    auto text = guideTexts.find(segmentCount);
    Ref<Node> segment;
    float height = 0;
    if (text != guideTexts.end() && !text->second.empty()) {
        const std::string font = game::languageFont(kBoldFont);
        const float width = static_cast<float>(
            static_cast<int>(VisibleRect::right().x - kGuideTextMargin));  // whole points
        auto label = LabelTTF::create(text->second, font, guideTextSize(text->second), {width, 0},
                                      TextHAlignment::Left);
        label->setOpacity(kGuideTextOpacity);
        label->setTag(kGuideTextTag);
        segment = label;
        height = kGuideTextHeight;
    } else {
        if (modeFiles.empty()) return;
        const std::size_t i = game::randomIndex(modeFiles.size());
        segment = loadNodeGraph(modeFiles[i], this);
        height = modeHeights[i];
    }
    addChild(segment, kSegmentZ);
    if (segments.empty()) {
        segment->setPosition(
            {VisibleRect::center().x, VisibleRect::top().y + kFirstSegmentAboveTop});
    } else {
        // Stacks by half heights with a small overlap. With the last segment at y 1000 and 300
        // high, a new one 280 high goes to 1000 + 150 + 140 - 2 = 1288. The first segment does not
        // store its height, so the second is spaced by the value lastSegmentHeight already had.
        const Node* last = segments.back();
        segment->setPosition(
            {last->getPositionX(), nextSegmentY(last->getPositionY(), lastSegmentHeight, height)});
        lastSegmentHeight = height;
    }
    segments.pushBack(segment);
    // A segment spawned while the skill runs has to take the tint here. Only untagged dots get it;
    // blue and green ones carry tags of their own.
    if (isSkillActive)
        ZefHelper::tintAllChildWithTagToColor(segment.get(), kUntagged, 0.1f, toColor(kBlue));
    ++segmentCount;
}

// Returns the dot touching the player, or null, and lists the segments that are done. A segment is
// checked before it moves, so one that drops below the limit in this frame leaves in the next.
// Once a hit is found, the remaining segments still move but are no longer tested.
Node* PellixMain::moveAndFindHit(float dt, std::vector<Node*>& leaving) {
    Node* hit = nullptr;
    const Vec2 player = playerNode ? playerNode->getPosition() : Vec2{};
    for (const Ref<Node>& segment : segments) {
        if (segment->getPositionY() < kRemoveBelowY) {
            leaving.push_back(segment.get());
            continue;
        }
        if (isStarted) segment->setPositionY(segment->getPositionY() + scrollSpeed * dt);
        if (segment->getTag() == kGuideTextTag || hit) continue;
        Node* container = dotContainerOf(segment.get());
        for (const Ref<Node>& dot : container->getChildren()) {
            // A dot's position is relative to its container, so it is brought to world space
            // before measuring. The loop does not stop at a match: with several dots in range, the
            // last child wins.
            const Vec2 world = container->convertToWorldSpace(dot->getPosition());
            if (world.distance(player) < collisionDistance) hit = dot.get();
        }
    }
    return hit;
}

// --- hits ----------------------------------------------------------------------------------------

void PellixMain::resolveHit(Node* dot) {
    switch (dotKind(dot, isSkillActive)) {
        case DotKind::Green:
            hitGreen();
            break;
        case DotKind::Blue:
            hitBlue(dot);
            break;
        case DotKind::Red:
            hitRed();
            break;
        case DotKind::Collected:  // the caller passes none
            break;
    }
}

// Collects everything within the sweep distance, then counts it towards the combo meter unless the
// skill is running.
void PellixMain::hitGreen() {
    playEffect("hit_green.mp3");
    // Positions only: dots of any tag count, the green one and hidden collected ones included.
    const Vec2 player = playerNode->getPosition();
    std::vector<Ref<Node>> gathered;
    for (const Ref<Node>& segment : segments) {
        if (segment->getTag() == kGuideTextTag) continue;
        Node* container = dotContainerOf(segment.get());
        for (const Ref<Node>& dot : container->getChildren()) {
            if (container->convertToWorldSpace(dot->getPosition()).distance(player) <
                kSweepDistance)
                gathered.push_back(dot);
        }
    }
    for (const Ref<Node>& dot : gathered) collectDot(dot.get());
    const int n = static_cast<int>(gathered.size());
    showScoreNearDot(n);
    if (!isSkillActive) {
        // Capped at full, and the skill is not started here. From 45 points a sweep of 8 gives 50;
        // the next blue hit makes 51, and fillComboMeter then starts the skill.
        comboPoints = std::min(comboPoints + static_cast<float>(n), kComboFull);
        for (ColorLayer* bar : {comboBarLeft.get(), comboBarRight.get()}) {
            if (bar) bar->runAction(ScaleTo::create(0.1f, comboPoints / kComboFull, 1));
        }
    }
}

// The two sounds take turns by the parity of the hit count. Hits during the skill score but do not
// fill the meter.
void PellixMain::hitBlue(Node* dot) {
    playEffect(blueHitCount % 2 == 0 ? "hit_blue_01.mp3" : "hit_blue_02.mp3");
    ++blueHitCount;
    collectDot(dot);
    showScoreNearDot(1);
    if (Node* halo = playerNode->getChildByTag(kHaloTag)) {
        halo->setVisible(true);
        if (AnimationManager* anim = animationManagerOf(halo))
            anim->runAnimationsForSequenceNamed("halo");
    }
    if (!isSkillActive) fillComboMeter(1);
}

// Adds points and shows the share of the meter on both bars. From 24, one point gives f = 0.5 and
// an emission rate of 52. At f of 1 or more the count restarts at 0, while the bars and the trail
// go to full for the skill.
void PellixMain::fillComboMeter(float points) {
    comboPoints += points;
    const float f = comboPoints / kComboFull;
    ColorLayer* bars[] = {comboBarLeft.get(), comboBarRight.get()};
    if (f >= 1) {
        comboPoints = 0;
        if (ParticleSystem* emitter = playerEmitter.get())
            emitter->setEmissionRate(kFullEmissionRate);
        startSkillAllBlueWithDuration(kSkillSeconds);
        for (ColorLayer* bar : bars) {
            if (bar) bar->runAction(ScaleTo::create(0.1f, 1, 1));
        }
        return;
    }
    if (ParticleSystem* emitter = playerEmitter.get())
        emitter->setEmissionRate(emissionRateFor(comboPoints));
    for (ColorLayer* bar : bars) {
        if (!bar) continue;
        // Drops a scaling still under way, so that two actions do not pull the same bar to
        // different widths.
        bar->stopAllActions();
        bar->runAction(ScaleTo::create(0.1f, f, 1));
    }
}

// Ends the run. The flags are set first: update may go on being called, and they keep later frames
// from resolving another hit and touches from steering.
void PellixMain::hitRed() {
    scrollSpeed = 0;
    isGameOver = true;
    canSteer = false;
    Director::getInstance().runs().runEnded(game::kPellixScene, score);
    playEffect("hit_red.mp3");
    bk::log("pellix: red dot hit, score %d", score);
    scheduleOnce(
        "showGameOverLayer", [this](float elapsed) { showGameOverLayer(elapsed); }, kGameOverDelay);

    auto bomb = ParticleSystem::create("p_bomb.plist");
    bomb->setAutoRemoveOnFinish(true);
    bomb->setPosition(playerNode->getPosition());
    addChild(bomb, kBombZ);

    int k = 1;
    for (const Ref<Node>& segment : segments) {
        // Stopping has to come before fading, or it would cancel the fade just started. The last
        // argument grows along the list: 0.07 for the first segment, 0.70 for a tenth.
        ZefHelper::stopAllChildActions(segment.get());
        ZefHelper::fadeOutAllChild(segment.get(), kFade, static_cast<float>(k) * 0.07f);
        ++k;
    }
    playerNode->runAction(
        Sequence::create(ScaleTo::create(kFade, 1.3f), ScaleTo::create(0.1f, 0.0f)));
    // Copy first: moving nodes does not change the child list, but the copy keeps it obvious.
    const std::vector<Ref<Node>> children = getChildren();
    for (const Ref<Node>& child : children) {
        if (child->getTag() == kHudTag) child->runAction(MoveBy::create(kFade, {0, kHudSlide}));
    }
}

// Turns a dot into a flying copy. The dot itself stays in its container, hidden and retagged so
// that updateGamePlay ignores it, and goes when its segment is removed. Callers can therefore
// collect dots without changing a container's child list.
void PellixMain::collectDot(Node* dot) {
    Node* parent = dot->getParent();
    Node* player = playerNode.get();
    if (!parent || !player) return;
    const Vec2 p = parent->convertToWorldSpace(dot->getPosition());
    dot->stopAllActions();
    dot->setTag(kCollectedTag);
    dot->setVisible(false);

    auto flyer = Sprite::create("pelx_bule_dot.png");
    // The flyer is a child of the player, so a flight to {0, 0} ends on the dot even if it is
    // steered meanwhile.
    flyer->setPosition(player->convertToNodeSpace(p));
    player->addChild(flyer, 0);
    // The flight time uses the dot's own stored position, not its place on the screen.
    const float s = dot->getPosition().distance(player->getPosition()) / kCollectSpeed;
    // The fade lasts at least 0.1 s: a distance of 80 points gives a flight of 0.05 s and a fade
    // of 0.1 s. The flyer is removed when the longer of the two is over.
    const float fade = s < 0.1f ? 0.1f : s;
    flyer->runAction(Sequence::create(
        Spawn::create(EaseOut::create(MoveTo::create(s, {0, 0}), 0.9f), FadeOut::create(fade)),
        RemoveSelf::create()));
}
