// The per-frame update: the children of the patterns against the ship and the globe, the
// treasure boxes against them and the ship; strikes, lives, points and the end of the run.
#include <string>
#include <vector>

#include "BrakkelMain.h"
#include "BrakkelRules.h"
#include "OutlinedLabel.h"
#include "bk/Actions.h"
#include "bk/Director.h"
#include "bk/NodeGraph.h"
#include "shared/SceneByName.h"
#include "shared/ScenePause.h"
#include "shared/VisibleRect.h"
#include "shared/ZefHelper.h"

using namespace bk;
using namespace brakkel;

namespace {
void playOnce(const std::string& file) {
    Director::getInstance().audio().playEffect(file, false, 1.0f, 0.0f, 1.0f);
}
}  // namespace

Vec2 BrakkelMain::shipWorldPosition() const {
    Node* pivot = worldPivot.get();
    Node* ship = shipNode.get();
    if (!pivot || !ship) return VisibleRect::center();
    return pivot->convertToWorldSpace(ship->getPosition());
}

// Where a treasure box is collected: 50 points above the box, out from the globe.
Vec2 BrakkelMain::treasureBoxPoint(Node* holder) const {
    const Vec2 box = holder->getChildren().empty() ? Vec2{0, kTreasureBoxLift}
                                                   : holder->getChildren().front()->getPosition();
    return holder->convertToWorldSpace(box + Vec2{0, kTreasureBoxReach});
}

void BrakkelMain::update(float) {
    const Vec2 ship = shipWorldPosition();
    const Vec2 centre = VisibleRect::center();

    // Boxes leave the list while it is walked: walk a copy, skipping those already taken.
    const std::vector<Ref<Node>> boxes(treasureBoxes.begin(), treasureBoxes.end());
    std::vector<Vec2> boxPoints;
    boxPoints.reserve(boxes.size());
    for (const Ref<Node>& holder : boxes) boxPoints.push_back(treasureBoxPoint(holder.get()));

    Ref<Node> hit;  // the last child of the frame that touches the ship
    for (const Ref<Node>& pattern : activePatterns) {
        for (const Ref<Node>& child : pattern->getChildren()) {
            if (child->getTag() == kSpentTag) continue;
            const Vec2 at = pattern->convertToWorldSpace(child->getPosition());
            if (at.distance(ship) < kShipHitDistance) hit = child;
            if (at.distance(centre) < kGlobeHitDistance) {
                child->setTag(kSpentTag);
                child->stopAllActions();
                child->setVisible(false);
                generateBoomAtPos(at);
                if (dropSoundCooldown <= 0) {
                    playOnce(isCoinSize(child->getContentSize()) ? "drop_water.mp3" : "drop.mp3");
                    dropSoundCooldown = kDropSoundFrames;
                }
            }
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                if (!treasureBoxes.contains(boxes[i].get())) continue;
                if (boxPoints[i].distance(at) < kBoxKnockDistance) takeTreasureBox(boxes[i].get());
            }
        }
    }
    dropSoundCooldown = nextDropCooldown(dropSoundCooldown);

    if (hit && isCoinSize(hit->getContentSize())) {
        // Collected in any state, also while the ship is exploding.
        hit->setTag(kSpentTag);
        hit->setVisible(false);
        playOnce("coin.mp3");
        showScoreNearDot(coinAward(roundIndex));
    } else if (hit && !gameOver && !invulnerable) {
        strikeShip();  // the obstacle is not used up: it flies on
    }

    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (!treasureBoxes.contains(boxes[i].get())) continue;
        if (boxPoints[i].distance(ship) < kBoxTakeDistance) {
            showScoreNearDot(boxAward(roundIndex));
            playOnce("coin.mp3");
            takeTreasureBox(boxes[i].get());
        }
    }

    if (LabelTTF* label = scoreLabel.get()) label->setString(scoreText(score));
    if (LabelTTF* label = livesLabel.get()) label->setString(livesText(lives));
}

// The box sinks with its "down" timeline and leaves the list; once sunk it is removed.
void BrakkelMain::takeTreasureBox(Node* holder) {
    Ref<Node> keep = holder->shared_from_this();
    treasureBoxes.erase(holder);
    float sinking = 0;
    if (!holder->getChildren().empty()) {
        AnimationManager* anim = animationManagerOf(holder->getChildren().front().get());
        if (anim && anim->runAnimationsForSequenceNamed("down") && anim->getAnimationSpeed() > 0)
            sinking = anim->getSequenceDuration("down") / anim->getAnimationSpeed();
    }
    holder->runAction(Sequence::create({DelayTime::create(sinking), RemoveSelf::create()}));
}

// --- strikes and the end of the run --------------------------------------------------------------

void BrakkelMain::strikeShip() {
    auto heart = Sprite::create("bk_ui_heart.png");
    if (Sprite* icon = heartIcon.get()) heart->setPosition(icon->getPosition());
    addChild(heart, kFlyingHeartZ);
    heart->runAction(Sequence::create({
        Spawn::create({EaseOut::create(MoveBy::create(kHeartFlight, {0, -kHeartDrop}), 2.0f),
                       FadeOut::create(kHeartFlight)}),
        CallFunc::create([this] { loseLife(); }),
        RemoveSelf::create(),
    }));
    invulnerable = true;
    generateShipBoomAtPos(shipWorldPosition());
}

void BrakkelMain::loseLife() {
    if (lives > 0) --lives;
    if (LabelTTF* label = livesLabel.get()) label->setString(livesText(lives));
    if (lives == 0 && !gameOver) endRun();
}

void BrakkelMain::endRun() {
    Audio& audio = Director::getInstance().audio();
    audio.stopAllEffects();
    playOnce("boom.mp3");
    gameOver = true;
    if (Node* ship = shipNode.get()) ship->setVisible(false);
    // The pause below freezes the coins still flying to the score: their points count now.
    score += pointsInFlight;
    pointsInFlight = 0;
    // Two levels down, then the layer: only nodes deeper than that (particles of the
    // explosions) keep moving.
    game::pauseTwoLevels(this);
    // The update has stopped with the pause: the head-up score shows the final points here.
    if (LabelTTF* label = scoreLabel.get()) label->setString(scoreText(score));
    Director::getInstance().runs().runEnded(game::kMainScene, score);
    showGameOver();
}

// --- effects ---------------------------------------------------------------------------------

namespace {
// A holder at the globe's centre turned towards `towards`, with an effect `lift` points out.
Ref<Node> effectOnGlobe(Node* owner, const std::string& file, Vec2 towards, float lift) {
    const Vec2 centre = VisibleRect::center();
    auto holder = Node::create();
    holder->setPosition(centre);
    holder->setRotation(ZefHelper::angleWithStartAndDestinationPoints(centre, towards));
    Ref<Node> effect = loadNodeGraph(file, owner);
    effect->setPosition({0, lift});
    holder->addChild(effect);
    return holder;
}
}  // namespace

void BrakkelMain::generateBoomAtPos(Vec2 p) {
    Ref<Node> holder = effectOnGlobe(this, "bk_boom.ccbi", p, kBoomLift);
    addChild(holder, kBoomZ);
    holder->runAction(Sequence::create({DelayTime::create(kBoomSeconds), RemoveSelf::create()}));
}

void BrakkelMain::generateShipBoomAtPos(Vec2 p) {
    Ref<Node> holder = effectOnGlobe(this, "bk_shipboom.ccbi", p, kShipBoomLift);
    addChild(holder, kShipBoomZ);
    holder->runAction(Sequence::create({DelayTime::create(kShipBoomSeconds),
                                        CallFunc::create([this] { invulnerable = false; }),
                                        RemoveSelf::create()}));
}

// --- points ----------------------------------------------------------------------------------

void BrakkelMain::showScoreNearDot(int points) {
    const Vec2 from = shipWorldPosition();
    const Vec2 to = scoreCoinIcon ? scoreCoinIcon->getPosition() : VisibleRect::leftTop();
    const float flight = coinFlightTime(from.distance(to));
    pointsInFlight += points;
    float delay = 0;
    for (int share : coinShares(points)) {
        auto coin = Sprite::create("bk_coin.png");
        coin->setPosition(from);
        coin->setScale(0);
        addChild(coin, kFlyingCoinZ);
        coin->runAction(Sequence::create({
            Spawn::create({
                Sequence::create({DelayTime::create(delay),
                                  Spawn::create({ScaleTo::create(0.1f, 1.0f),
                                                 JumpTo::create(flight, to, kCoinJumpHeight, 1)}),
                                  CallFunc::create([this, share] { landCoin(share); })}),
                Sequence::create(
                    {DelayTime::create(delay + 0.4f * flight), FadeOut::create(0.1f * flight)}),
            }),
            RemoveSelf::create(),  // landed and faded: nothing shows it any more
        }));
        delay += flight / 4;
    }

    Vec2 labelAt = from;
    if (Node* pivot = worldPivot.get(); pivot && shipNode)
        labelAt = pivot->convertToWorldSpace(shipNode->getPosition() + Vec2{0, kAwardLabelLift});
    auto label = OutlinedLabel::create("+" + std::to_string(points), kFont, kAwardFontSize);
    label->setColor({255, 255, 0});
    label->setAnchorPoint({0, 0.5f});
    label->setPosition(labelAt);
    label->setOpacity(0);
    addChild(label, kAwardLabelZ);
    label->runAction(Sequence::create({
        Spawn::create({JumpBy::create(0.2f, {0, 0}, 5, 1), FadeIn::create(0.1f)}),
        DelayTime::create(0.2f),
        FadeOut::create(0.2f),
        RemoveSelf::create(),
    }));
}

void BrakkelMain::landCoin(int share) {
    if (gameOver) return;  // the end of the run has counted it already
    pointsInFlight -= share;
    score += share;
}
