/*
 * Ranks the kept runs of one scene and shows them on a shaded layer with a way back. boardRows()
 * sorts pointers to the entries and copies out what a row shows, so its rows do not depend on the
 * entries afterwards. makeRunBoard() gives the setup to a builder that lasts for one call and
 * places everything downward from one top line. The board does not remove itself: a tap on the
 * button calls the setup's close function, and the rest is up to that.
 */
#include "RunBoard.h"

#include <algorithm>
#include <memory>

#include "bk/ControlButton.h"
#include "bk/Director.h"
#include "bk/Label.h"
#include "bk/Log.h"
#include "shared/GameFonts.h"

namespace bk::host {

std::vector<BoardRow> boardRows(const std::vector<RunStore::Entry>& entries,
                                const std::string& scene, std::size_t top) {
    std::vector<const RunStore::Entry*> kept;
    for (const RunStore::Entry& entry : entries)
        if (entry.scene == scene) kept.push_back(&entry);
    if (kept.empty()) return {};
    // Searched over all the scene's runs, before the cut to `top`, so no row is marked when the
    // newest run is not among the best.
    const long newest =
        (*std::max_element(kept.begin(), kept.end(), [](const auto* a, const auto* b) {
            return a->number < b->number;
        }))->number;
    std::sort(kept.begin(), kept.end(), [](const auto* a, const auto* b) {
        // Runs 2, 3 and 5 with scores 80, 50 and 80 come out as 2, 5, 3 and get ranks 1, 2, 3:
        // equal scores do not share a rank. Run 5 is marked as the newest.
        return a->score != b->score ? a->score > b->score : a->number < b->number;
    });
    std::vector<BoardRow> rows;
    for (std::size_t i = 0; i < kept.size() && i < top; ++i)
        rows.push_back({static_cast<int>(i) + 1, kept[i]->score, kept[i]->number == newest});
    return rows;
}

namespace {

constexpr float kWidth = 320;
constexpr float kLayoutHeight = 480;
constexpr Color4B kShade{11, 29, 51, 240};
constexpr Color3B kNewestColour{255, 214, 64};
constexpr Color3B kRankColour{170, 196, 226};
constexpr const char* kButtonPicture = "picker_card.png";
constexpr Size kBackSize{200, 40};
constexpr float kRowStep = 30;

// A swallowing layer: while it is up, nothing behind it (the end panel's buttons) is touched.
class Board : public ColorLayer {
public:
    Board() {
        setTouchMode(TouchMode::OneByOne);
        setSwallowsTouches(true);
        setTouchEnabled(true);
    }
    bool onTouchBegan(Touch*) override { return true; }
};

class BoardBuilder {
public:
    explicit BoardBuilder(BoardSetup setup)
        : setup_(std::move(setup)), font_(game::fontForLanguage(setup_.language)) {}

    Ref<Layer> build() {
        // On a 600-point screen `top` is 540, which leaves 60 points above the layout and 60 below
        // it.
        const Size visible = Director::getInstance().getWinSize();
        // The 480-point layout centred on a taller screen; a shorter one keeps the top in sight.
        const float top =
            visible.height > kLayoutHeight ? (visible.height + kLayoutHeight) / 2 : visible.height;
        auto board = std::make_shared<Board>();
        board->initWithColor(kShade, visible);
        add(*board, text("Your best runs"), 24, {kWidth / 2, top - 34}, Color3B::white());
        add(*board, text(setup_.title), 18, {kWidth / 2, top - 66}, kRankColour);
        if (setup_.rows.empty()) {
            add(*board, text("No runs kept yet"), 16, {kWidth / 2, top - 200}, Color3B::white());
        }
        // Ten rows, the default of boardRows(), put the last one at top - 378, above the button at
        // top - 450.
        float y = top - 108;
        for (const BoardRow& row : setup_.rows) {
            const Color3B colour = row.newest ? kNewestColour : Color3B::white();
            // Rank and score are anchored at their right edge so that their last digits line up;
            // "newest" starts 14 points after the score.
            add(*board, std::to_string(row.rank), 18, {70, y}, kRankColour, {1, 0.5f});
            add(*board, std::to_string(row.score), 18, {200, y}, colour, {1, 0.5f});
            if (row.newest) add(*board, text("newest"), 13, {214, y}, colour, {0, 0.5f});
            y -= kRowStep;
        }
        auto back = ControlButton::create(kButtonPicture);
        back->setTitleLabel(LabelTTF::create(text("Back"), font_, 16, {}, TextHAlignment::Left));
        back->setPreferredSize(kBackSize);
        back->setPosition({kWidth / 2, top - 450});
        // The button keeps its own copy of the function, because the builder is gone by the time
        // of a tap.
        auto close = setup_.close;
        back->addTouchUpInside([close](ControlButton*) {
            if (close) close();
        });
        board->addChild(back, 1, kRunBoardBackTag);
        return board;
    }

private:
    std::string text(const std::string& english) const {
        return setup_.localize ? setup_.localize(english) : english;
    }

    void add(Node& board, const std::string& words, float size, Vec2 at, Color3B colour,
             Vec2 anchor = {0.5f, 0.5f}) const {
        auto label = LabelTTF::create(words, font_, size, {}, TextHAlignment::Left);
        if (!label) return;
        label->setAnchorPoint(anchor);
        label->setPosition(at);
        label->setColor(colour);
        board.addChild(label, 1);
    }

    // Must stay declared before font_, which is initialised from setup_.language; members are
    // initialised in the order of declaration.
    BoardSetup setup_;
    std::string font_;
};

}  // namespace

Ref<Layer> makeRunBoard(BoardSetup setup) {
    return BoardBuilder(std::move(setup)).build();
}

}  // namespace bk::host
