// The end screen, a second after a hit: "GAME OVER" drops through, the best score is kept under
// "data", the full-screen advertisement is asked for, and the end node fades in with the score,
// the best score and the replay, share, leaderboard and rating buttons.
#include <optional>

#include "Drimble.h"
#include "DrimbleRules.h"
#include "bk/Actions.h"
#include "bk/Director.h"
#include "bk/NodeGraph.h"
#include "bk/Settings.h"
#include "shared/PlatformMessages.h"
#include "shared/ScreenshotShare.h"
#include "shared/VisibleRect.h"
#include "shared/ZefHelper.h"

using namespace bk;
using namespace drimble;

namespace {
Ref<LabelTTF> endScreenNumber(const std::string& text, float size, const Node* marker) {
    auto label = LabelTTF::create(text, kFont, size, {}, TextHAlignment::Left);
    label->setAnchorPoint({0, 0.5f});
    if (marker) label->setPosition(marker->getPosition());
    return label;
}
}  // namespace

void Drimble::showEndLayer(float) {
    isOverlayShown = true;
    ParticleSystem* point = pointEmitter.get();
    if (point) point->runAction(FadeOut::create(0.3f));

    const Vec2 centre = VisibleRect::center();
    const float top = VisibleRect::top().y;
    auto gameOver = LabelTTF::create("GAME OVER", kFont, 90);
    gameOver->setPosition({centre.x, top + 200});
    addChild(gameOver, 11);
    gameOver->runAction(
        Spawn::create(EaseIn::create(MoveTo::create(0.2f, centre), 0.7f),
                      Sequence::create(DelayTime::create(1.3f),
                                       EaseIn::create(MoveBy::create(0.2f, {0, -top}), 0.7f))));

    Settings& settings = Director::getInstance().settings();
    std::optional<int> newBest;
    if (score > settings.getInt(kBestKey, 0)) {
        settings.setInt(kBestKey, score);
        newBest = score;
    }
    messages::showFullScreenAds(newBest);

    for (const Ref<Node>& child : getChildren()) {
        if (child->getTag() == kFadeOutTag) child->runAction(FadeOut::create(0.2f));
    }
    if (point) point->setEmissionRate(0);

    Ref<Node> end = loadNodeGraph(ZefHelper::convertToLocalFile("endNode.ccbi"), this);
    end->setScale(1.0f);
    addChild(end, kEndNodeZ);
    end->setCascadeOpacityEnabled(true);
    end->setOpacity(0);
    if (Node* decoration = end->getChildByTag(kEndDecorationTag)) decoration->setScale(1.5f);
    const std::string shownScore = scoreLabel ? scoreLabel->getString() : std::to_string(score);
    end->addChild(endScreenNumber(shownScore, 70, end->getChildByTag(kEndScoreTag)));
    end->addChild(endScreenNumber(std::to_string(settings.getInt(kBestKey, 0)), 50,
                                  end->getChildByTag(kEndBestTag)));
    wireEndMenu(end.get());
    endNode = end;

    end->runAction(Sequence::create(
        {FadeTo::create(0, 0), Place::create({0, top - 960}), DelayTime::create(1.6f),
         FadeIn::create(0.3f), CallFunc::create([this] {
             canReplay = true;
             // The buttons answer only once they can be seen.
             if (Node* node = endNode.get())
                 if (auto* menu = dynamic_cast<Menu*>(node->getChildByTag(kEndMenuTag)))
                     menu->setEnabled(true);
         })}));
}

void Drimble::wireEndMenu(Node* end) {
    auto* menu = dynamic_cast<Menu*>(end->getChildByTag(kEndMenuTag));
    if (!menu) return;
    menu->setEnabled(false);
    struct Wiring {
        int tag;
        void (Drimble::*handler)(Node*);
    };
    const Wiring wiring[] = {{kReplayItemTag, &Drimble::replayButtonTapped},
                             {kShareItemTag, &Drimble::shareButtonTapped},
                             {kRankItemTag, &Drimble::rankButtonTapped},
                             {kRateItemTag, &Drimble::rateButtonTapped}};
    for (const Wiring& w : wiring) {
        auto* item = dynamic_cast<MenuItem*>(menu->getChildByTag(w.tag));
        if (!item) continue;
        item->setCallback([this, handler = w.handler](Node* sender) { (this->*handler)(sender); });
    }
    if (Director::getInstance().device().platform == "android") {
        for (int tag : {kShareItemTag, kRankItemTag, kRateItemTag})
            if (Node* item = menu->getChildByTag(tag)) item->setVisible(false);
    }
}

void Drimble::shareButtonTapped(Node*) {
    screenshotShare.share(score);
}

void Drimble::rankButtonTapped(Node*) {
    messages::popRank();
}

void Drimble::rateButtonTapped(Node*) {
    messages::popRate();
}
