// The title screen's buttons, and the intro the first touch starts: the title leaves, then the
// guide (or, on every tenth run, the cut-scene) and the head-up display come in.
#include "BrakkelMain.h"
#include "BrakkelRules.h"
#include "bk/Actions.h"
#include "bk/Director.h"
#include "bk/NodeGraph.h"
#include "bk/Settings.h"
#include "shared/PlatformMessages.h"
#include "shared/SettingsKeys.h"
#include "shared/VisibleRect.h"

using namespace bk;
using namespace brakkel;

// --- title-screen buttons ------------------------------------------------------------------------

void BrakkelMain::shareThisApp(ControlButton*) {
    messages::openFacebook();
}

void BrakkelMain::moreAppsTapped(ControlButton*) {
    messages::moreApps();
}
// --- the intro -----------------------------------------------------------------------------------

void BrakkelMain::beginIntro() {
    // Set before anything else: touchBegan reads this flag, so another touch during the intro
    // steers the ship instead of starting a second intro.
    introStarted = true;
    // Fading buttons that still answered would open the settings over a starting run, or leave
    // for the shipyard with the cut-scene's music turned down.
    for (ControlButton* button :
         {shipyardButton.get(), settingsButton.get(), shareButton.get(), moreGamesButton.get()}) {
        if (button) button->setEnabled(false);
    }
    // Accepts null, so a title node that is already gone is skipped. RemoveSelf comes after the
    // fade in the sequence, which takes the node out of the scene only once it has faded.
    auto fadeAway = [](Node* node) {
        if (node)
            node->runAction(Sequence::create({FadeOut::create(kTitleFade), RemoveSelf::create()}));
    };
    fadeAway(shipyardButton.get());
    fadeAway(settingsButton.get());
    fadeAway(shareButton.get());
    fadeAway(moreGamesButton.get());
    fadeAway(logoBackground.get());
    fadeAway(bankLabel.get());
    fadeAway(bankCoinIcon.get());
    if (Sprite* logo = logoSprite.get())
        logo->runAction(
            Sequence::create({EaseBackIn::create(ScaleTo::create(0.3f, 0)), RemoveSelf::create()}));

    Settings& settings = Director::getInstance().settings();
    // The choice between cut-scene and guide rests on the count stored before this run, 0 when
    // nothing is stored yet; the advanced count is written only after the choice.
    const int runs = settings.getInt(game::kRunsStartedKey, 0);
    if (playsCutScene(runs))
        playCutScene();
    else
        showGuide();
    settings.setInt(game::kRunsStartedKey, nextRunCount(runs));
}

// The short way in: the guide stands for 1.5 s and fades for 0.3 s, so playStarts runs about 1.8 s
// after the touch.
void BrakkelMain::showGuide() {
    auto guide = Sprite::create("bk_guide.png");
    guide->setPosition(VisibleRect::center());
    addChild(guide, 40);
    guideSprite = guide;
    guide->runAction(Sequence::create({DelayTime::create(1.5f), FadeOut::create(0.3f),
                                       CallFunc::create([this] { playStarts(); })}));
}

// Two independent sequences share the stage. The general waits 2.0 s, slides in, and is gone at
// 4.5 s (2.0 + 0.5 + 1.6 + 0.4). The captain's sequence lasts 5.9 s (0.5 + 3.0 + 0.4 + 2.0) and
// its last step calls endCutScene, so changing his timings moves the start of play.
void BrakkelMain::playCutScene() {
    auto shade = ColorLayer::create({0, 0, 0, 0});
    // Layer 80 dims the scene but stays under the two characters at 81.
    addChild(shade, 80);
    shade->runAction(FadeTo::create(0.3f, 150));
    cutSceneShade = shade;
    Audio& audio = Director::getInstance().audio();
    // The music stays silent through the cut-scene and the guide after it; the last callback in
    // endCutScene raises it again.
    audio.setMusicVolume(0);
    audio.playEffect("start.mp3");

    const float right = VisibleRect::right().x;
    auto general = loadNodeGraph("bk_genera.ccbi", this);
    // Starts 200 points right of the resting place at right - 60, which is 140 points past the
    // screen edge.
    general->setPosition({right - 60 + 200, 55});
    addChild(general, 81);
    // The callback holds a handle, not an owning reference, so the node's own action does not keep
    // the node alive.
    Handle<Node> generalHandle(general);
    general->runAction(Sequence::create({
        DelayTime::create(2.0f),
        EaseBackOut::create(MoveTo::create(0.5f, {right - 60, 55})),
        CallFunc::create([generalHandle] {
            if (AnimationManager* anim = animationManagerOf(generalHandle.get()))
                anim->runAnimationsForSequenceNamed("Default Timeline");
        }),
        DelayTime::create(1.6f),
        MoveBy::create(0.4f, {260, 0}),
        RemoveSelf::create(),
    }));

    auto captain = loadNodeGraph("bk_captain.ccbi", this);
    captain->setScaleX(-1);
    captain->setPosition({60 - 200, 55});
    addChild(captain, 81);
    captain->runAction(Sequence::create({
        EaseBackOut::create(MoveTo::create(0.5f, {60, 55})),
        DelayTime::create(3.0f),
        MoveTo::create(0.4f, {60 - 200, 55}),
        DelayTime::create(2.0f),
        CallFunc::create([this] { endCutScene(); }),
    }));
}

// The guide sits at layer 40, below the shade at 80, so it brightens as the shade fades. It stands
// for 2.0 s here, against 1.5 s in showGuide.
void BrakkelMain::endCutScene() {
    auto guide = Sprite::create("bk_guide.png");
    guide->setPosition(VisibleRect::center());
    addChild(guide, 40);
    guideSprite = guide;
    if (ColorLayer* shade = cutSceneShade.get())
        shade->runAction(Sequence::create({FadeOut::create(0.3f), RemoveSelf::create()}));
    guide->runAction(
        Sequence::create({DelayTime::create(2.0f), FadeOut::create(0.3f), CallFunc::create([this] {
                              playStarts();
                              Director& director = Director::getInstance();
                              // A missing setting counts as music on.
                              if (director.settings().getBool(game::kMusicOnKey, true)) {
                                  director.audio().setMusicVolume(kMusicVolume);
                                  director.audio().playMusic("bgm.mp3", true);
                              }
                          })}));
}

// Both ways through the intro end here, once the guide has faded.
void BrakkelMain::playStarts() {
    startGameRounds(0);
    for (Node* hud : std::initializer_list<Node*>{livesLabel.get(), heartIcon.get(),
                                                  scoreCoinIcon.get(), scoreLabel.get()}) {
        if (hud) hud->runAction(FadeIn::create(kHudFade));
    }
    if (ControlButton* pause = pauseButton.get()) {
        pause->setVisible(true);
        // Made transparent in the same step as it becomes visible, so the button does not flash at
        // full strength before its fade.
        pause->setOpacity(0);
        pause->runAction(FadeIn::create(kHudFade));
    }
}
