// The end screen, a second after a hit: "GAME OVER" drops through, the best score is kept under
// game::kSideBestKey, the full-screen advertisement is asked for, and the end node fades in with
// the score, the best score and the replay, share, leaderboard and rating buttons.
#include "Drimble.h"
#include "DrimbleRules.h"
#include "bk/Actions.h"
#include "bk/Director.h"
#include "shared/BestScore.h"
#include "shared/EndNode.h"
#include "shared/PlatformMessages.h"
#include "shared/ScreenshotShare.h"
#include "shared/SettingsKeys.h"
#include "shared/VisibleRect.h"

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

    const game::BestScore best = game::keepBestScore(game::kSideBestKey, score);
    messages::showFullScreenAds(best.newBest);

    for (const Ref<Node>& child : getChildren()) {
        if (child->getTag() == kFadeOutTag) child->runAction(FadeOut::create(0.2f));
    }
    if (point) point->setEmissionRate(0);

    // Hidden where it is, then put in place at once and faded in after the title's drop.
    const game::EndNodeLook look{kEndNodeZ, {0, 0}, {0, top - 960}, 0, 1.6f, 0.3f};
    Ref<Node> end = game::addEndNode(this, look);
    end->setScale(1.0f);
    if (Node* decoration = end->getChildByTag(kEndDecorationTag)) decoration->setScale(1.5f);
    const std::string shownScore = scoreLabel ? scoreLabel->getString() : std::to_string(score);
    end->addChild(endScreenNumber(shownScore, 70, end->getChildByTag(kEndScoreTag)));
    end->addChild(endScreenNumber(std::to_string(best.best), 50, end->getChildByTag(kEndBestTag)));
    wireEndMenu(end.get());
    endNode = end;

    game::bringInEndNode(end.get(), look, [this] {
        canReplay = true;
        // The buttons answer only once they can be seen.
        if (Node* node = endNode.get())
            if (auto* menu = dynamic_cast<Menu*>(node->getChildByTag(kEndMenuTag)))
                menu->setEnabled(true);
    });
}

void Drimble::wireEndMenu(Node* end) {
    auto* menu = dynamic_cast<Menu*>(end->getChildByTag(kEndMenuTag));
    if (!menu) return;
    menu->setEnabled(false);
    game::connectEndButtons(menu,
                            {{kReplayItemTag, [this] { replayButtonTapped(nullptr); }},
                             {kShareItemTag, [this] { shareButtonTapped(nullptr); }},
                             game::rankButton(kRankItemTag),
                             game::rateButton(kRateItemTag)},
                            "drimble");
    game::hideOnAndroid(menu, {kShareItemTag, kRankItemTag, kRateItemTag});
}

void Drimble::shareButtonTapped(Node*) {
    screenshotShare.share(score);
}
