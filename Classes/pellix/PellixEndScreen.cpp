// The end screen: the run's score and the best score kept under "data" (shared with the
// circle-avoiding scene), the new-best badge and burst, the full-screen advertisement request,
// and the replay, share, leaderboard and rating buttons.
#include <optional>

#include "PellixMain.h"
#include "PellixRules.h"
#include "bk/Actions.h"
#include "bk/Director.h"
#include "bk/Log.h"
#include "bk/NodeGraph.h"
#include "bk/Settings.h"
#include "shared/PlatformMessages.h"
#include "shared/ScreenshotShare.h"
#include "shared/VisibleRect.h"
#include "shared/ZefHelper.h"

using namespace bk;
using namespace pellix;

namespace {

constexpr float kDesignHeight = 480;  // the end screen is laid out for this height
constexpr float kAndroidShift = 45;

enum EndTag { kScoreLabelTag = 5, kBestLabelTag = 6, kBadgeTag = 9, kMenuTag = 50 };
enum ButtonTag { kReplayTag = 3, kShareTag = 4, kRankTag = 5, kRateTag = 6 };

void showNumber(Node* endNode, int tag, int value) {
    auto* label = dynamic_cast<LabelTTF*>(endNode->getChildByTag(tag));
    if (!label) {
        bk::log("pellix: endNode has no label with tag %d", tag);
        return;
    }
    label->setFontName(kBoldFont);
    label->setFontSize(20);
    label->setString(std::to_string(value));
}

}  // namespace

void PellixMain::showGameOverLayer(float) {
    const Vec2 top = VisibleRect::top(), center = VisibleRect::center();
    auto end = loadNodeGraph(ZefHelper::convertToLocalFile("endNode.ccbi"), this);
    addChild(end, kEndScreenZ);
    end->setPosition(VisibleRect::leftBottom());
    end->setCascadeOpacityEnabled(true);
    end->setOpacity(0);
    end->setPosition({-1000, -1000});
    end->runAction(Sequence::create(MoveTo::create(0, {0, (top.y - kDesignHeight) / 2}),
                                    FadeIn::create(0.3f)));
    endNode = end;

    Settings& settings = Director::getInstance().settings();
    int best = settings.getInt("data", 0);
    std::optional<int> newBest;
    if (score > best) {
        auto burst = ParticleSystem::create("bestscore.plist");
        burst->setAutoRemoveOnFinish(true);
        burst->setPosition({center.x, top.y + 30});
        addChild(burst, 0);
        best = score;
        settings.setInt("data", score);
        if (Node* place = end->getChildByTag(kBadgeTag)) {
            auto badge = Sprite::create(ZefHelper::convertToLocalFile("pelx_word_bestscore.png"));
            badge->setPosition(place->getPosition());
            end->addChild(badge, place->getLocalZOrder());
            place->removeFromParent();
        }
        newBest = score;
    }
    bk::log("pellix: end screen, score %d, best %d%s", score, best, newBest ? " (new)" : "");
    messages::showFullScreenAds(newBest);

    showNumber(end.get(), kScoreLabelTag, score);
    showNumber(end.get(), kBestLabelTag, best);

    Node* menu = end->getChildByTag(kMenuTag);
    if (!menu) {
        bk::log("pellix: endNode has no menu (tag %d); only replay by a new scene", kMenuTag);
        return;
    }
    const struct {
        int tag;
        void (PellixMain::*handler)(Node*);
    } buttons[] = {{kReplayTag, &PellixMain::replayButtonTapped},
                   {kShareTag, &PellixMain::shareButtonTapped},
                   {kRankTag, &PellixMain::rankButtonTapped},
                   {kRateTag, &PellixMain::rateButtonTapped}};
    for (const auto& button : buttons) {
        if (auto* item = dynamic_cast<MenuItem*>(menu->getChildByTag(button.tag))) {
            auto handler = button.handler;
            item->setCallback([this, handler](Node* sender) { (this->*handler)(sender); });
        } else {
            bk::log("pellix: endNode's menu has no button with tag %d", button.tag);
        }
    }
    placeEndScreenButtons(menu);
}

// Android has no leaderboard button: share and rating close up over its place.
void PellixMain::placeEndScreenButtons(Node* menu) {
    if (Director::getInstance().device().platform != "android") return;
    Node* rank = menu->getChildByTag(kRankTag);
    Node* share = menu->getChildByTag(kShareTag);
    Node* rate = menu->getChildByTag(kRateTag);
    if (!rank) return;
    rank->setVisible(false);
    if (share) share->setPositionX(share->getPositionX() + kAndroidShift);
    if (rate) rate->setPosition({rank->getPositionX() + kAndroidShift, rank->getPositionY()});
}

void PellixMain::shareButtonTapped(Node*) {
    screenshotShare.share(score);
}

void PellixMain::rankButtonTapped(Node*) {
    messages::popRank();
}

void PellixMain::rateButtonTapped(Node*) {
    messages::popRate();
}
