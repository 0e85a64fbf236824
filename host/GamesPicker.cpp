/*
 * Builds the scene where the player picks an arcade game, switches the colour marks or goes back.
 * A layout computed from the visible height places the nodes, and one table supplies the cards,
 * the name check and the picture list. Control leaves through the setup's callbacks when a card or
 * the back button is tapped. The best scores are read from the settings while the scene is built,
 * so a new best shows only on a newly made picker.
 */
#include "GamesPicker.h"

#include <memory>

#include "bk/ControlButton.h"
#include "bk/Director.h"
#include "bk/Label.h"
#include "bk/Log.h"
#include "bk/Settings.h"
#include "bk/Sprite.h"
#include "shared/GameFonts.h"
#include "shared/SettingsKeys.h"

namespace bk::host {
namespace {

constexpr float kWidth = 320;
constexpr float kLayoutHeight = 480;
constexpr Color4B kBackdrop{11, 29, 51, 255};
constexpr Color3B kBestColour{255, 214, 64};
constexpr Color3B kLineColour{170, 196, 226};
constexpr const char* kCardPicture = "picker_card.png";
constexpr const char* kSwitchOn = "picker_switch_on.png";
constexpr const char* kSwitchOff = "picker_switch_off.png";
constexpr int kSwitchPictureTag = 1;
constexpr int kBestLabelTag = 2;

// The best of every scene is shown as the table's "BEST %d", its number put in by hand: the
// format comes from a content file, so it never reaches printf.
std::string bestText(const std::string& format, int best) {
    // With a best of 12, "BEST %d" becomes "BEST 12"; a translation that lost its "%d" gets the
    // number after a space. Only the first "%d" is replaced.
    std::string text = format;
    const auto at = text.find("%d");
    if (at == std::string::npos) return text + " " + std::to_string(best);
    return text.replace(at, 2, std::to_string(best));
}

// Must be owned by a shared_ptr before build() runs, since shared_from_this() throws otherwise.
// The picker keeps no reference to the scene, so the handlers' hold on it makes no cycle through
// its own fields.
class Picker : public std::enable_shared_from_this<Picker> {
public:
    explicit Picker(PickerSetup setup)
        : setup_(std::move(setup)), font_(game::fontForLanguage(setup_.language)) {}

    Ref<Scene> build() {
        const Size visible = Director::getInstance().getWinSize();
        const PickerLayout layout = pickerLayout(visible.height);
        auto scene = Scene::create();
        auto layer = ColorLayer::create(kBackdrop, visible.width, visible.height);
        scene->addChild(layer);

        if (auto title = label(text("More Games"), 26)) {
            title->setPosition({kWidth / 2, layout.titleY});
            layer->addChild(title, 1);
        }
        const auto& scenes = arcadeScenes();
        // PickerLayout has places for three cards, so a fourth row in the table would get no card
        // here, though isArcadeScene() would still accept its name.
        for (std::size_t i = 0; i < scenes.size() && i < 3; ++i) {
            auto card = makeCard(scenes[i]);
            card->setPosition({kWidth / 2, layout.cardY[i]});
            // The tag is the base plus the table index: 10, 11 and 12 for the present rows.
            layer->addChild(card, 1, kPickerCardTag + static_cast<int>(i));
        }
        auto marks = makeMarksSwitch();
        marks->setPosition({kWidth / 2, layout.marksY});
        layer->addChild(marks, 1, kPickerMarksTag);

        auto back = ControlButton::create(kCardPicture);
        back->setTitleLabel(label(text("Back to the title"), 16));
        back->setPreferredSize(kPickerBackSize);
        back->setPosition({kWidth / 2, layout.backY});
        // Holding self keeps setup_ alive after makeGamesPicker() has returned; an unset callback
        // makes the tap do nothing.
        back->addTouchUpInside([self = shared_from_this()](ControlButton*) {
            if (self->setup_.back) self->setup_.back();
        });
        layer->addChild(back, 1, kPickerBackTag);
        return scene;
    }

private:
    std::string text(const std::string& english) const {
        return setup_.localize ? setup_.localize(english) : english;
    }

    Ref<LabelTTF> label(const std::string& words, float size) const {
        return LabelTTF::create(words, font_, size, {}, TextHAlignment::Left);
    }

    // A label placed by its left middle, in the card's own space.
    void addText(Node& card, const std::string& words, float size, Vec2 at, Color3B colour,
                 int tag = -1) const {
        auto text = label(words, size);
        // Without a label the card goes without that text, and the rest is still built.
        if (!text) return;
        text->setAnchorPoint({0, 0.5f});
        text->setPosition(at);
        text->setColor(colour);
        card.addChild(text, 1, tag);
    }

    Ref<ControlButton> makeCard(const ArcadeScene& scene) {
        auto card = ControlButton::create(kCardPicture);
        card->setPreferredSize(kPickerCardSize);
        const float mid = kPickerCardSize.height / 2;
        if (auto picture = Sprite::create(scene.picture)) {
            // Puts the left edge at 14 whatever the picture's width, for a sprite anchored at its
            // centre: one 64 wide would be centred at 46 and end at 78, short of the texts at 92.
            picture->setPosition({14 + picture->getContentSize().width / 2, mid});
            card->addChild(picture, 1);
        }
        const float x = 92;
        // The card is 100 tall, so mid is 50 and the three texts sit at heights 72, 50 and 26.
        addText(*card, text(scene.title), 22, {x, mid + 22}, Color3B::white());
        addText(*card, text(scene.line), 12, {x, mid}, kLineColour);
        // A game with no stored best shows 0.
        const int best = Director::getInstance().settings().getInt(scene.bestKey, 0);
        addText(*card, bestText(text("BEST %d"), best), 15, {x, mid - 24}, kBestColour,
                kBestLabelTag);
        const std::string name = scene.name;
        card->addTouchUpInside([self = shared_from_this(), name](ControlButton*) {
            bk::log("host: games picker: %s", name.c_str());
            if (self->setup_.start) self->setup_.start(name);
        });
        return card;
    }

    Ref<ControlButton> makeMarksSwitch() {
        auto row = ControlButton::create();
        row->setPreferredSize({kPickerCardSize.width, 36});
        addText(*row, text("Colour marks"), 16, {8, 18}, Color3B::white());
        // The first picture comes from the stored setting; later ones are set by the tap handler.
        auto picture = Sprite::create(marksOn() ? kSwitchOn : kSwitchOff);
        if (picture) {
            picture->setPosition(
                {kPickerCardSize.width - 8 - picture->getContentSize().width / 2, 18});
            row->addChild(picture, 1, kSwitchPictureTag);
        }
        // Needs nothing of the picker, so it captures nothing: it reads the setting afresh, stores
        // the opposite and finds the picture by its tag. If the picture is absent, the setting
        // still changes.
        row->addTouchUpInside([](ControlButton* sender) {
            const bool on = !marksOn();
            Director::getInstance().settings().setBool(game::kColourMarksKey, on);
            bk::log("host: colour marks %s", on ? "on" : "off");
            if (auto* shown = dynamic_cast<Sprite*>(sender->getChildByTag(kSwitchPictureTag)))
                shown->setTexture(on ? kSwitchOn : kSwitchOff);
        });
        return row;
    }

    static bool marksOn() {
        return Director::getInstance().settings().getBool(game::kColourMarksKey, false);
    }

    // Declared before font_ because the constructor reads setup_.language to choose the font, and
    // members are initialised in the order of declaration.
    PickerSetup setup_;
    std::string font_;
};

}  // namespace

const std::vector<ArcadeScene>& arcadeScenes() {
    // Built on the first call and kept, so references to it stay valid. The order is the order of
    // the cards from the top. The first two rows share a settings key, so their cards show the
    // same best.
    static const std::vector<ArcadeScene> scenes = {
        {"drimble", "Drimble", "Dodge the turning rings", "picker_drimble.png", game::kSideBestKey},
        {"pellix", "Pellix", "One dot, all the way up", "picker_pellix.png", game::kSideBestKey},
        {"tundrel", "Tundrel", "Keep to the frozen river", "picker_tundrel.png",
         game::kTundrelBestKey},
    };
    return scenes;
}

bool isArcadeScene(const std::string& name) {
    for (const ArcadeScene& scene : arcadeScenes())
        if (name == scene.name) return true;
    return false;
}

std::vector<std::string> gamesPickerFiles() {
    std::vector<std::string> files = {kCardPicture, kSwitchOn, kSwitchOff};
    for (const ArcadeScene& scene : arcadeScenes()) files.emplace_back(scene.picture);
    return files;
}

PickerLayout pickerLayout(float visibleHeight) {
    // The 480-point layout hangs from a top that sits as far below the screen's top as its
    // bottom sits above the screen's foot; a screen shorter than 480 keeps the top in sight.
    const float top =
        visibleHeight > kLayoutHeight ? (visibleHeight + kLayoutHeight) / 2 : visibleHeight;
    PickerLayout layout{};
    layout.titleY = top - 32;
    // Steps of 108 leave 8 points between cards 100 tall. With top at 524 the centres are 412, 304
    // and 196, then 118 for the switch and 74 for the way back.
    for (int i = 0; i < 3; ++i) layout.cardY[i] = top - 112 - 108.0f * static_cast<float>(i);
    layout.marksY = top - 406;
    layout.backY = top - 450;
    return layout;
}

Ref<Scene> makeGamesPicker(PickerSetup setup) {
    // The buttons' handlers hold the picker, so it lives as long as the scene does.
    return std::make_shared<Picker>(std::move(setup))->build();
}

}  // namespace bk::host
