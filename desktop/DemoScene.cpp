/*
 * Builds two scenes that lead to each other: the fade button of each creates the other afresh and
 * hands it to the director. Small helpers make the pictures, labels and buttons, and the scene
 * functions place them by the visible height read while building. Button callbacks run long after
 * the building function has returned, so they hold copies, shared pointers or handles that are
 * tested before use. The press count lives in the settings, so it carries over when the first
 * scene is built again.
 */
#include "DemoScene.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bk/Actions.h"
#include "bk/ControlButton.h"
#include "bk/Director.h"
#include "bk/FileUtils.h"
#include "bk/Label.h"
#include "bk/Log.h"
#include "bk/Menu.h"
#include "bk/NodeGraph.h"
#include "bk/ParticleSystem.h"
#include "bk/Scale9Sprite.h"
#include "bk/ScrollView.h"
#include "bk/Settings.h"
#include "bk/Sprite.h"
#include "bk/Texture.h"
#include "shared/GameFonts.h"

namespace bk::host {

namespace {

constexpr const char* kTextFont = game::kLatinFont;
constexpr const char* kCjkFont = game::kChineseFont;
constexpr float kFadeTime = 1.0f;
constexpr int kListButtons = 12;
constexpr float kListRowHeight = 40;
constexpr Size kListView{150, 160};
// The second scene sets samples out in a row with fixed steps. Two node graphs stand at x = 90 and
// 230 on the 320-point canvas; a third would be at 370, outside it.
constexpr std::size_t kMaxSamplesOfAKind = 2;

constexpr Color3B kInk{40, 40, 60};
constexpr Color3B kPressColor{250, 180, 70};
constexpr Color3B kNextColor{120, 200, 250};
constexpr Color3B kListColor{235, 235, 245};

// The y of the upper edge, since y grows upwards. Positions written as top() minus a distance keep
// that distance from the upper edge on a taller screen.
float top() {
    return Director::getInstance().getVisibleSize().height;
}

// A rounded button picture made in code, so the demo needs no picture of its own: white with a
// darker rim, tinted by the node's colour. 48 x 48 pixels, 24 x 24 points.
Ref<Texture> buttonTexture() {
    constexpr int kSide = 48;
    constexpr float kRadius = 14, kRim = 3;
    std::vector<uint8_t> rgba(kSide * kSide * 4);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // Distance outside the rounded rectangle (negative inside).
            const float px = std::abs(x + 0.5f - kSide / 2.0f) - (kSide / 2.0f - kRadius);
            // Both values count from where the corner's curve begins, 24 - 14 = 10 pixels from the
            // centre. At the corner pixel (0, 0) both are 13.5, so the distance is 19.1 - 14 = 5.1
            // and the pixel is clear. At (0, 24) they are 13.5 and -9.5, which gives -0.5: just
            // inside the edge.
            const float py = std::abs(y + 0.5f - kSide / 2.0f) - (kSide / 2.0f - kRadius);
            const float outside = std::hypot(std::max(px, 0.0f), std::max(py, 0.0f)) +
                                  std::min(std::max(px, py), 0.0f) - kRadius;
            // Opacity falls from 1 to 0 over the one pixel between distances -0.5 and 0.5, which
            // smooths the curved corners.
            const float alpha = std::clamp(0.5f - outside, 0.0f, 1.0f);
            // The rim is three pixels wide: halfway down the left side, x = 2 has distance -2.5
            // and is dark, while x = 3 has -3.5 and is white.
            const uint8_t shade = outside > -kRim ? 170 : 255;
            uint8_t* p = &rgba[(y * kSide + x) * 4];
            p[0] = p[1] = p[2] = shade;
            p[3] = static_cast<uint8_t>(std::lround(alpha * 255));
        }
    }
    return Texture::fromPixels(rgba.data(), kSide, kSide);
}

Ref<ControlButton> makeButton(const std::string& title, Size size, Color3B color,
                              ControlButton::Handler onPress) {
    // The insets keep the rounded corners out of the stretching, so one small picture serves
    // buttons of different sizes. The picture is white so that the colour set below shows as
    // given, with a darker shade of it at the rim.
    auto background = Scale9Sprite::createWithTexture(buttonTexture(), {8, 8, 8, 8});
    background->setColor(color);
    auto label = LabelTTF::create(title, kTextFont, 14);
    label->setColor(kInk);
    auto button = ControlButton::create(background, label);
    button->setPreferredSize(size);
    button->addTouchUpInside(std::move(onPress));
    return button;
}

Ref<LabelTTF> makeLabel(const std::string& text, const std::string& font, float size, Vec2 at,
                        Color3B color = Color3B::white()) {
    auto label = LabelTTF::create(text, font, size);
    label->setPosition(at);
    label->setColor(color);
    return label;
}

// A picture filling the canvas width, stretched to the visible height.
Ref<Sprite> backdrop(const std::string& file) {
    auto sprite = Sprite::create(file);
    const Size visible = Director::getInstance().getVisibleSize();
    const Size own = sprite->getContentSize();
    sprite->setPosition({visible.width / 2, visible.height / 2});
    // A picture without a size would mean dividing by zero, so it keeps its scale. The height is
    // stretched but never shrunk: at a visible height of 568, a picture 480 high is scaled by
    // 1.18, while one 600 high stays as it is and reaches past the screen.
    if (own.width > 0 && own.height > 0) {
        sprite->setScale(visible.width / own.width, std::max(1.0f, visible.height / own.height));
    }
    return sprite;
}

void announce(const std::string& scene) {
    Director::getInstance().platform().send("demoScene", {{"scene", scene}});
}

// Sample files of one kind in content/sample/, by name, so the demo shows whatever the art
// pipeline made there.
std::vector<std::string> samples(const std::string& extension) {
    std::vector<std::string> names;
    const std::string root = Director::getInstance().files().defaultRoot();
    if (root.empty()) return names;
    std::error_code ec;
    // The error code keeps a missing or unreadable folder from throwing: the loop ends and the
    // list holds what was found so far, perhaps nothing.
    for (std::filesystem::directory_iterator it(root + "sample", ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == extension) {
            names.push_back(it->path().filename().string());
        }
    }
    // Folders are listed in no fixed order, so sorting comes before the cut; the same files then
    // give the same choice on each run.
    std::sort(names.begin(), names.end());
    if (names.size() > kMaxSamplesOfAKind) names.resize(kMaxSamplesOfAKind);
    return names;
}

void addMovingPictures(Scene& scene, std::vector<Handle<Node>>& movers) {
    const float t = top();
    auto sun = Sprite::create("bk_sun.png");
    sun->setPosition({250, t - 250});
    // A whole turn ends at the angle it started from, so the repeat shows no jump.
    sun->runAction(RepeatForever::create(RotateBy::create(6, 360)));
    scene.addChild(sun, 1);

    auto cloud = Sprite::create("bk_cloud_01.png");
    cloud->setPosition({-60, t - 200});
    cloud->setOpacity(220);
    // The drift runs from 60 points left of the 320-point canvas to 60 points right of it in ten
    // seconds. The move of zero length then puts the cloud back at the start for the next round.
    cloud->runAction(RepeatForever::create(
        Sequence::create(MoveTo::create(10, {380, t - 200}), MoveTo::create(0, {-60, t - 200}))));
    scene.addChild(cloud, 1);

    auto earth = Sprite::create("bk_earth.png");
    earth->setPosition({245, 70});
    earth->runAction(RepeatForever::create(RotateBy::create(30, -360)));
    scene.addChild(earth, 2);

    auto ship = Sprite::create("bk_ship_01.png");
    ship->setPosition({245, 158});
    // Each round must end as it began, or the ship would creep away as it repeats: the jump has no
    // net movement and the tilts of 15 and -15 degrees cancel out. One round takes 1.2 + 0.6 + 0.6
    // = 2.4 seconds.
    ship->runAction(RepeatForever::create(Sequence::create(
        JumpBy::create(1.2f, {0, 0}, 18, 1), EaseInOut::create(RotateBy::create(0.6f, 15), 2),
        EaseInOut::create(RotateBy::create(0.6f, -15), 2))));
    scene.addChild(ship, 3);

    movers = {Handle<Node>(sun), Handle<Node>(cloud), Handle<Node>(earth), Handle<Node>(ship)};
}

void addList(Scene& scene, const Ref<LabelTTF>& status) {
    const float t = top();
    // The frame is 8 points larger than the list and starts 4 points further left and down, which
    // leaves a 4-point border all round. Its lower z order keeps it behind the list.
    auto frame = ColorLayer::create({0, 0, 40, 90}, kListView.width + 8, kListView.height + 8);
    frame->setPosition({16, t - 344});
    scene.addChild(frame, 4);

    auto list = ScrollView::create(kListView);
    list->setPosition({20, t - 340});
    // Twelve rows of 40 points make 480, three times the 160-point view, so there is something to
    // scroll.
    list->setContainerSize({kListView.width, kListButtons * kListRowHeight});
    Handle<LabelTTF> shown(status);
    for (int i = 1; i <= kListButtons; ++i) {
        const std::string n = std::to_string(i);
        auto button =
            makeButton("Item " + n, {kListView.width - 20, kListRowHeight - 8}, kListColor,
                       [n, shown](ControlButton*) {
                           Director::getInstance().platform().send("demoItem", {{"item", n}});
                           if (shown) shown->setString("Item " + n);
                       });
        // Rows are counted from the bottom because y grows upwards: item 1 has its centre at 11 *
        // 40 + 20 = 460 and item 12 at 20.
        button->setPosition(
            {kListView.width / 2, (kListButtons - i) * kListRowHeight + kListRowHeight / 2});
        list->getContainer()->addChild(button);
    }
    // Starts with item 1 in view; an offset of 0 would show the last rows instead.
    list->setContentOffset({0, list->minContentOffsetY()});
    scene.addChild(list, 5);
}

}  // namespace

Ref<Scene> createDemoScene() {
    auto scene = Scene::create();
    const float t = top();
    scene->addChild(backdrop("bk_bg_day.png"), 0);

    // Shared with the pause item's callback, which needs the list after this function has
    // returned. Each scene built gets its own list.
    auto movers = std::make_shared<std::vector<Handle<Node>>>();
    addMovingPictures(*scene, *movers);

    scene->addChild(makeLabel("Engine demo", kTextFont, 26, {160, t - 36}, kInk), 6);
    // Without the font file the Chinese label is left out, and nothing else moves to fill its
    // place.
    if (Director::getInstance().files().isFileExist(kCjkFont)) {
        scene->addChild(makeLabel("引擎演示：你好，世界", kCjkFont, 16, {160, t - 68}, kInk), 6);
    }

    Settings& settings = Director::getInstance().settings();
    auto status =
        makeLabel("Presses so far: " + std::to_string(settings.getInt(kDemoPressesSetting, 0)),
                  kTextFont, 14, {160, t - 160}, kInk);
    scene->addChild(status, 6);
    Handle<LabelTTF> shown(status);

    auto press = makeButton("Press me", {110, 40}, kPressColor, [shown](ControlButton* sender) {
        Director& director = Director::getInstance();
        // The count is read from the settings at each press rather than kept in the callback, so
        // the stored number is the one true count, also after a change of scene.
        const int presses = director.settings().getInt(kDemoPressesSetting, 0) + 1;
        director.settings().setInt(kDemoPressesSetting, presses);
        director.platform().send("demoPressed", {{"presses", std::to_string(presses)}});
        director.audio().playEffect("coin.mp3");
        if (shown) shown->setString("Presses so far: " + std::to_string(presses));
        // A quick second press would otherwise run two scalings on one button at once. The tag
        // finds the earlier one; the new one starts from whatever scale that left and still ends
        // at exactly 1.
        sender->stopActionByTag(1);
        auto pop = Sequence::create(ScaleTo::create(0.08f, 1.15f), ScaleTo::create(0.12f, 1.0f));
        pop->setTag(1);
        sender->runAction(pop);
    });
    press->setPosition({90, t - 120});
    scene->addChild(press, 6);

    auto next = makeButton("Next scene", {110, 40}, kNextColor, [](ControlButton*) {
        announce("second");
        Director::getInstance().replaceSceneWithFade(createDemoSecondScene(), kFadeTime);
    });
    next->setPosition({230, t - 120});
    scene->addChild(next, 6);

    // A menu item that stops and restarts everything that moves.
    auto stopped = std::make_shared<bool>(false);
    auto pause = MenuItemImage::create("bk_button_stop.png", "", [movers, stopped](Node* sender) {
        *stopped = !*stopped;
        // The flag is flipped first, then each picture is set to match it. Handles whose node is
        // gone are skipped.
        for (const Handle<Node>& mover : *movers) {
            if (Node* node = mover.get()) *stopped ? node->pause() : node->resume();
        }
        sender->setOpacity(*stopped ? 140 : 255);
    });
    auto menu = Menu::createWithItems({pause});
    // With the menu at the origin, the item's own position below is also its place in the scene.
    menu->setPosition({0, 0});
    pause->setPosition({292, t - 160});
    scene->addChild(menu, 6);

    addList(*scene, status);
    return scene;
}

Ref<Scene> createDemoSecondScene() {
    auto scene = Scene::create();
    const float t = top();
    scene->addChild(backdrop("bk_bg_night.png"), 0);

    auto moon = Sprite::create("bk_moon.png");
    moon->setPosition({250, t - 80});
    // A pulse of four seconds: two down to opacity 150 and two back to 255.
    moon->runAction(
        RepeatForever::create(Sequence::create(FadeTo::create(2, 150), FadeTo::create(2, 255))));
    scene->addChild(moon, 1);

    scene->addChild(makeLabel("Second scene", kTextFont, 26, {160, t - 36}), 6);
    if (Director::getInstance().files().isFileExist(kCjkFont)) {
        scene->addChild(makeLabel("第二个场景", kCjkFont, 16, {160, t - 68}), 6);
    }

    const std::vector<std::string> graphs = samples(".ccbi");
    const std::vector<std::string> particles = samples(".plist");
    float x = 90;
    for (const std::string& file : graphs) {
        Ref<Node> graph = loadNodeGraph(file, scene.get());
        graph->setPosition({x, t / 2});
        if (AnimationManager* anim = animationManagerOf(graph.get())) {
            const std::vector<std::string> names = anim->getSequenceNames();
            // A graph that is already playing is left alone; otherwise its first sequence is
            // started. A graph without a manager or sequences stays still.
            if (!anim->isPlaying() && !names.empty()) anim->runAnimationsForSequenceNamed(names[0]);
        }
        scene->addChild(graph, 3);
        x += 140;
    }
    x = 100;
    for (const std::string& file : particles) {
        auto system = ParticleSystem::create(file);
        system->setPosition({x, 120});
        scene->addChild(system, 4);
        x += 120;
    }
    // The note appears just when both kinds are missing; one sample of either kind is enough to
    // drop it.
    if (graphs.empty() && particles.empty()) {
        scene->addChild(makeLabel("(no node graphs or particles in content/sample yet)", kTextFont,
                                  11, {160, t / 2}),
                        6);
    }

    // Going back builds a new first scene, so its pictures move again even if they were paused
    // before, while the press count is read back from the settings.
    auto back = makeButton("Back", {110, 40}, kNextColor, [](ControlButton*) {
        announce("first");
        Director::getInstance().replaceSceneWithFade(createDemoScene(), kFadeTime);
    });
    back->setPosition({160, 50});
    scene->addChild(back, 6);
    return scene;
}

}  // namespace bk::host
