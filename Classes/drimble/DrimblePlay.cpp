// Play: holding a finger runs the point up the track, a ring within reach ends the run with an
// explosion, and the score display follows the score.
#include "Drimble.h"
#include "DrimbleRules.h"
#include "bk/Actions.h"
#include "bk/Director.h"
#include "shared/SceneByName.h"

using namespace bk;
using namespace drimble;

// The one place touches are wired: one touch at a time, claimed when touchBegan says so.
void Drimble::wireTouches() {
    setTouchMode(TouchMode::OneByOne);
    setTouchEnabled(true);
}

bool Drimble::onTouchBegan(Touch* touch) {
    return touchBegan(touch);
}

void Drimble::onTouchMoved(Touch* touch) {
    touchMoved(touch);
}

void Drimble::onTouchEnded(Touch* touch) {
    touchEnded(touch);
}

// A touch the system takes away stops the run like a lift; otherwise the world would keep
// scrolling, and the run sound looping, until the next touch.
void Drimble::onTouchCancelled(Touch* touch) {
    touchEnded(touch);
}

bool Drimble::touchBegan(Touch*) {
    if (isOverlayShown) return false;
    if (canReplay) {
        Director::getInstance().replaceScene(Drimble::scene());
        return false;
    }
    if (!isStarted) {
        isStarted = true;
        if (Sprite* caption = tapToStartSprite.get()) caption->runAction(FadeOut::create(0.6f));
    }
    if (isDead) {
        isRunning = false;
        return false;
    }
    startedEffects.push_back(
        Director::getInstance().audio().playEffect(kRunningSound, true, 1.0f, 0.0f, 1.0f));
    if (ParticleSystem* point = pointEmitter.get()) point->setGravity({0, kRunningGravity});
    isRunning = true;
    return true;
}

void Drimble::touchMoved(Touch*) {}

void Drimble::touchEnded(Touch*) {
    if (ParticleSystem* point = pointEmitter.get()) point->setGravity({0, 0});
    if (isRunning) {
        Director::getInstance().audio().stopAllEffects();
        startedEffects.clear();
    }
    isRunning = false;
}

void Drimble::update(float dt) {
    updateSceneObjects(dt);
    if (isStarted && !isDead) checkCollision();
    if (LabelTTF* label = scoreLabel.get()) label->setString(std::to_string(score));
}

void Drimble::checkCollision() {
    ParticleSystem* point = pointEmitter.get();
    if (!point) return;
    const Vec2 at = convertToWorldSpace(point->getPosition());
    for (const Ref<Node>& group : circleGroups) {
        for (const Ref<Node>& ring : group->getChildren()) {
            const Vec2 centre = group->convertToWorldSpace(ring->getPosition());
            if (isHit(centre.distance(at))) {
                explode();
                return;
            }
        }
    }
}

void Drimble::explode() {
    isDead = true;
    isRunning = false;
    Director::getInstance().runs().runEnded(game::kDrimbleScene, score);
    Audio& audio = Director::getInstance().audio();
    audio.stopAllEffects();
    startedEffects.clear();
    startedEffects.push_back(audio.playEffect(kBoomSound, false, 1.0f, 0.0f, 1.0f));
    scheduleOnce(
        "showEndLayer", [this](float dt) { showEndLayer(dt); }, kEndScreenDelay);

    auto boom = ParticleSystem::create("p_bomb.plist");
    boom->setAutoRemoveOnFinish(true);
    addChild(boom, kExplosionZ);
    ParticleSystem* point = pointEmitter.get();
    if (point) {
        point->setEmissionRate(0);
        boom->setPosition(point->getPosition());
    }
    boom->setScale(2.0f);
}
