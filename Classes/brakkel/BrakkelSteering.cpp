// Steering: the last finger down holds the left or the right half of the screen; the pivot turns
// faster while it is held and coasts to a stop after the lift.
#include "BrakkelMain.h"
#include "bk/Director.h"
#include "bk/Log.h"
#include "bk/NodeGraph.h"
#include "shared/VisibleRect.h"

using namespace bk;

// --- steering ------------------------------------------------------------------------------------

void BrakkelMain::touchesBegan(const Touches& touches) {
    bk::log("touch began %lu", static_cast<unsigned long>(touches.size()));
    if (touches.empty()) return;
    Touch* last = touches.back();
    trackedTouch = last->getId();
    touchBegan(last);
}

void BrakkelMain::touchesMoved(const Touches& touches) {
    bk::log("touch moved %lu", static_cast<unsigned long>(touches.size()));
}

void BrakkelMain::touchesEnded(const Touches& touches) {
    for (Touch* t : touches) {
        if (t->getId() == trackedTouch) {
            touchEnded(t);
            break;
        }
    }
    bk::log("touch ended %lu", static_cast<unsigned long>(touches.size()));
}

// A touch the system takes away (a call, a system gesture) ends the steering like a lift would;
// otherwise the ship would keep turning at top speed until the next touch.
void BrakkelMain::touchesCancelled(const Touches& touches) {
    for (Touch* t : touches) {
        if (t->getId() == trackedTouch) {
            touchEnded(t);
            break;
        }
    }
}

bool BrakkelMain::touchBegan(Touch* touch) {
    if (gameOver) return false;
    if (roundsStarted || introStarted) {
        runShipTimeline("go");
        turnSpeed = maxTurnSpeed / 4 * 3;
        if (touch->getLocation().x < VisibleRect::center().x) {
            steerLeft = true;
            if (Node* ship = shipNode.get()) ship->setScale(1, 1);
        } else {
            steerLeft = false;
            if (Node* ship = shipNode.get()) ship->setScale(-1, 1);
        }
        touchHeld = true;
        if (!isScheduled("touchingUpdate"))
            schedule("touchingUpdate", [this](float dt) { touchingUpdate(dt); });
        if (sailingSoundId == 0)
            sailingSoundId =
                Director::getInstance().audio().playEffect("sailing.mp3", true, 1.0f, 0.0f, 1.0f);
        return true;
    }
    beginIntro();
    return false;
}

void BrakkelMain::touchMoved(Touch*) {}

void BrakkelMain::touchEnded(Touch*) {
    touchHeld = false;
    Director::getInstance().audio().pauseEffect(sailingSoundId);
    sailingSoundId = 0;
    runShipTimeline("stop");
}

void BrakkelMain::touchingUpdate(float dt) {
    Node* pivot = worldPivot.get();
    if (!pivot) return;
    if (steerLeft)
        pivot->setRotation(pivot->getRotation() - turnSpeed * dt);
    else
        pivot->setRotation(pivot->getRotation() + turnSpeed * dt);
    if (touchHeld)
        turnSpeed += (maxTurnSpeed - turnSpeed) * dt;
    else
        turnSpeed -= turnSpeed * dt * 5;
}

void BrakkelMain::runShipTimeline(const std::string& name) {
    if (AnimationManager* anim = animationManagerOf(shipNode.get()))
        anim->runAnimationsForSequenceNamed(name);
}
