// The end of a run: a shade over the frozen scene, and the game-over panel sliding in with the
// run's points, the best score and the coin balance (both saved here, once), a coin flying into
// the balance, and the ways on: shipyard, replay, share, leaderboard, rating.
#include "BrakkelMain.h"
#include "BrakkelRules.h"
#include "bk/Actions.h"
#include "bk/Director.h"
#include "bk/Log.h"
#include "bk/Settings.h"
#include "shared/BestScore.h"
#include "shared/EndNode.h"
#include "shared/GameFonts.h"
#include "shared/LocalizedNumber.h"
#include "shared/PlatformMessages.h"
#include "shared/SettingsKeys.h"
#include "shared/SwallowingShade.h"
#include "shared/VisibleRect.h"

using namespace bk;
using namespace brakkel;

namespace {

struct LabelPlace {
    Vec2 position;
    Vec2 anchor{0.5f, 0.5f};
};

// Where a placeholder of the panel stands; the placeholder itself goes. A panel without it
// (a broken file) puts the label at `fallback` instead of losing it.
LabelPlace takePlaceholder(Node* panel, int tag, Vec2 fallback) {
    Node* placeholder = panel->getChildByTag(tag);
    if (!placeholder) {
        bk::log("endNode has no placeholder %d; its label goes to (%g, %g)", tag, fallback.x,
                fallback.y);
        return {fallback};
    }
    const LabelPlace place{placeholder->getPosition(), placeholder->getAnchorPoint()};
    placeholder->removeFromParent();
    return place;
}

Vec2 childPosition(const Node* panel, int tag, Vec2 fallback) {
    const Node* child = panel->getChildByTag(tag);
    return child ? child->getPosition() : fallback;
}

bool onAndroid() {
    return Director::getInstance().device().platform == "android";
}

// Where the labels go on a panel without placeholders: down its middle.
constexpr Vec2 kScoreFallback{160, 300}, kBestFallback{160, 250}, kTotalFallback{160, 210};

}  // namespace

void BrakkelMain::showGameOver() {
    Director& director = Director::getInstance();
    auto shade = SwallowingShade::create(0);
    addChild(shade, kEndShadeZ);
    shade->runAction(FadeTo::create(kEndShadeFade, kEndShadeOpacity));
    endShade = shade;

    Audio& audio = director.audio();
    audio.pauseEffect(sailingSoundId);
    audio.playEffect("fail.mp3", false, 1.0f, 0.0f, 1.0f);

    const float top = VisibleRect::top().y;
    const float restY = endPanelRestY(top);
    const game::EndNodeLook look{kEndPanelZ, {0, restY + top}, {0, restY}, kEndPanelSlide};
    Ref<Node> panel = game::addEndNode(this, look);
    game::bringInEndNode(panel.get(), look);
    endPanel = panel;

    addEndLabels(panel.get());
    if (LabelTTF* label = endScoreLabel.get()) label->setString(std::to_string(score));

    Settings& settings = director.settings();
    const game::BestScore best = game::keepBestScore(game::kMainBestKey, score);
    messages::showFullScreenAds(best.newBest);
    if (LabelTTF* label = endBestLabel.get())
        label->setString(game::localizedNumber("BEST %d", best.best));

    const int balance = settings.getInt(game::kCoinsKey, 0);
    const int total = addToBalance(balance, score);
    settings.setInt(game::kCoinsKey, total);
    if (LabelTTF* label = endTotalLabel.get()) {
        // With points to add, the old balance shows until the coin has flown into it.
        label->setString(game::localizedNumber("Total %d", score > 0 ? balance : total));
    }
    if (score > 0) flyCoinIntoTotal(panel.get(), total);

    if (!connectEndButtons(panel.get())) {
        // Without its replay button the panel would be the end of the game.
        bk::log("endNode has no replay button; a tap on the shade replays");
        shade->setOnTap([this] { replayButtonTapped(nullptr); });
    }
}

void BrakkelMain::addEndLabels(Node* panel) {
    const LabelPlace scorePlace = takePlaceholder(panel, kScorePlaceTag, kScoreFallback);
    const LabelPlace bestPlace = takePlaceholder(panel, kBestPlaceTag, kBestFallback);
    const LabelPlace totalPlace = takePlaceholder(panel, kTotalPlaceTag, kTotalFallback);
    const char* font = game::languageFont(kFont);

    auto scoreText = LabelTTF::create("", font, kEndScoreFontSize);
    scoreText->setColor(Color3B::black());
    scoreText->setAnchorPoint(scorePlace.anchor);
    scoreText->setPosition(scorePlace.position);
    panel->addChild(scoreText);
    endScoreLabel = scoreText;

    auto bestText = LabelTTF::create("", font, kEndBestFontSize);
    bestText->setColor(kEndGrey);
    bestText->setPosition(bestPlace.position);
    panel->addChild(bestText);
    endBestLabel = bestText;

    auto totalText = LabelTTF::create("", font, kEndTotalFontSize);
    totalText->setColor(kEndGrey);
    totalText->setAnchorPoint(totalPlace.anchor);
    totalText->setPosition(totalPlace.position);
    // Long totals shrink to stay in the well, popped too, from the placeholder's left edge.
    if (const Node* well = panel->getChildByTag(kTotalWellTag))
        totalText->setMaxWidth(
            (well->getBoundingBox().maxX() - kTotalWellMargin - totalPlace.position.x) /
            kTotalPopScale);
    panel->addChild(totalText);
    endTotalLabel = totalText;
}

// A coin rises from the run's points, flies into the balance and is gone; the balance then
// shows the new total with a pop. The coin stays behind at scale 0.
void BrakkelMain::flyCoinIntoTotal(Node* panel, int total) {
    const Vec2 from = childPosition(panel, kCoinFromTag, endScoreLabel->getPosition());
    const Vec2 to = childPosition(panel, kCoinToTag, endTotalLabel->getPosition());
    auto coin = Sprite::create("bk_ui_coin.png");
    coin->setPosition(from);
    panel->addChild(coin, kTotalCoinZ);
    Handle<LabelTTF> label = endTotalLabel;
    coin->runAction(Sequence::create({
        DelayTime::create(kTotalCoinWait),
        EaseBackOut::create(ScaleTo::create(kTotalCoinGrow, kTotalCoinGrownScale)),
        MoveTo::create(kTotalCoinFlight, to),
        EaseIn::create(ScaleTo::create(kTotalCoinShrink, 0), kTotalCoinShrinkRate),
        CallFunc::create([label, total] {
            LabelTTF* shown = label.get();
            if (!shown) return;
            shown->setString(game::localizedNumber("Total %d", total));
            shown->runAction(Sequence::create(
                {ScaleTo::create(kTotalPop, kTotalPopScale), ScaleTo::create(kTotalPop, 1.0f)}));
        }),
    }));
}

bool BrakkelMain::connectEndButtons(Node* panel) {
    game::connectEndButtons(panel,
                            {{kShipyardButtonTag, [this] { gotoShipYard(nullptr); }},
                             {kReplayButtonTag, [this] { replayButtonTapped(nullptr); }},
                             {kShareButtonTag, [this] { shareButtonTapped(nullptr); }},
                             game::rankButton(kRankButtonTag),
                             game::rateButton(kRateButtonTag)},
                            "brakkel");
    game::hideOnAndroid(panel, {kRankButtonTag});
    return dynamic_cast<ControlButton*>(panel->getChildByTag(kReplayButtonTag)) != nullptr;
}

// --- the panel's buttons -----------------------------------------------------------------------

void BrakkelMain::shareButtonTapped(ControlButton*) {
    messages::popShareText(game::localizedNumber(shareTemplate(onAndroid()), score));
}
