/*
 * Loads an end screen's node, moves it in and wires its buttons. addEndNode puts it at its start,
 * and bringInEndNode builds the entrance from the same look. Both need that one look: a node made
 * transparent for a fade-in is shown only by the matching FadeIn step.
 */
#include "EndNode.h"

#include "PlatformMessages.h"
#include "ZefHelper.h"
#include "bk/Actions.h"
#include "bk/ControlButton.h"
#include "bk/Director.h"
#include "bk/Log.h"
#include "bk/Menu.h"
#include "bk/NodeGraph.h"

using namespace bk;

namespace game {

Ref<Node> addEndNode(Node* scene, const EndNodeLook& look) {
    Ref<Node> end = loadNodeGraph(ZefHelper::convertToLocalFile("endNode.ccbi"), scene);
    end->setPosition(look.start);
    scene->addChild(end, look.z);
    if (look.fadeIn > 0) {
        end->setCascadeOpacityEnabled(true);
        end->setOpacity(0);
    }
    return end;
}

// Collects only the steps the look asks for, in the order they run. A slide of 0.5 with no delay,
// fade or callback gives one step, which runs by itself without a Sequence.
void bringInEndNode(Node* end, const EndNodeLook& look, std::function<void()> onShown) {
    std::vector<Ref<FiniteTimeAction>> steps;
    if (look.slide > 0)
        steps.push_back(EaseBackOut::create(MoveTo::create(look.slide, look.rest)));
    else
        steps.push_back(Place::create(look.rest));
    if (look.delay > 0) steps.push_back(DelayTime::create(look.delay));
    if (look.fadeIn > 0) steps.push_back(FadeIn::create(look.fadeIn));
    // An empty function is left out, since calling one would throw.
    if (onShown) steps.push_back(CallFunc::create(std::move(onShown)));
    if (steps.size() == 1)
        end->runAction(steps.front());
    else
        end->runAction(Sequence::create(std::move(steps)));
}

EndButton rankButton(int tag) {
    return {tag, [] { messages::popRank(); }};
}

EndButton rateButton(int tag) {
    return {tag, [] { messages::popRate(); }};
}

void connectEndButtons(Node* holder, const std::vector<EndButton>& buttons, const char* logName) {
    for (const EndButton& button : buttons) {
        Node* child = holder->getChildByTag(button.tag);
        // A cast of null gives null, so a missing child and a child of another type both end at
        // the log line.
        if (auto* item = dynamic_cast<MenuItem*>(child)) {
            // The lambda holds its own copy of onTap, so the caller's list may be a temporary.
            item->setCallback([onTap = button.onTap](Node*) { onTap(); });
        } else if (auto* control = dynamic_cast<ControlButton*>(child)) {
            control->addTouchUpInside([onTap = button.onTap](ControlButton*) { onTap(); });
        } else {
            bk::log("%s: endNode has no button with tag %d", logName, button.tag);
        }
    }
}

void hideOnAndroid(Node* holder, std::initializer_list<int> tags) {
    // Elsewhere nothing is touched, so the buttons keep the visibility they were loaded with.
    if (Director::getInstance().device().platform != "android") return;
    for (int tag : tags)
        if (Node* child = holder->getChildByTag(tag)) child->setVisible(false);
}

}  // namespace game
