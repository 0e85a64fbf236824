// The end screen: the run's score and the best score kept under game::kSideBestKey (shared with
// the circle-avoiding scene), the new-best badge and burst, the full-screen advertisement request,
// and the replay, share, leaderboard and rating buttons.
#include "PellixMain.h"
#include "PellixRules.h"
#include "bk/Actions.h"
#include "bk/Director.h"
#include "bk/Log.h"
#include "shared/BestScore.h"
#include "shared/DesignSize.h"
#include "shared/EndNode.h"
#include "shared/PlatformMessages.h"
#include "shared/ScreenshotShare.h"
#include "shared/SettingsKeys.h"
#include "shared/VisibleRect.h"
#include "shared/ZefHelper.h"

using namespace bk;
using namespace pellix;

namespace {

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
    // Out of sight until it is put in the middle at once and faded in. It is laid out for the
    // design height.
    const game::EndNodeLook look{
        kEndScreenZ, {-1000, -1000}, {0, (top.y - game::kDesignHeight) / 2}, 0, 0, 0.3f};
    Ref<Node> end = game::addEndNode(this, look);
    game::bringInEndNode(end.get(), look);
    endNode = end;

    const game::BestScore best = game::keepBestScore(game::kSideBestKey, score);
    if (best.newBest) {
        auto burst = ParticleSystem::create("bestscore.plist");
        burst->setAutoRemoveOnFinish(true);
        burst->setPosition({center.x, top.y + 30});
        addChild(burst, 0);
        game::showNewBestBadge(end.get(), kBadgeTag,
                               ZefHelper::convertToLocalFile("pelx_word_bestscore.png"));
    }
    bk::log("pellix: end screen, score %d, best %d%s", score, best.best,
            best.newBest ? " (new)" : "");
    messages::showFullScreenAds(best.newBest);

    showNumber(end.get(), kScoreLabelTag, score);
    showNumber(end.get(), kBestLabelTag, best.best);

    Node* menu = end->getChildByTag(kMenuTag);
    if (!menu) {
        bk::log("pellix: endNode has no menu (tag %d); only replay by a new scene", kMenuTag);
        return;
    }
    game::connectEndButtons(menu,
                            {{kReplayTag, [this] { replayButtonTapped(nullptr); }},
                             {kShareTag, [this] { shareButtonTapped(nullptr); }},
                             game::rankButton(kRankTag),
                             game::rateButton(kRateTag)},
                            "pellix");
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
