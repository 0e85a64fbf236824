/*
 * Shows a score table over the running scene and lets the player set a name once. start() builds
 * the fixed children, then fetch() asks the link for one period and keeps the reply in that
 * period's slot. Every later change, from a tab, a reply or the name field, alters the members
 * first and then calls refresh(), which works out the lines and the status again and redraws from
 * them. start() must therefore run before anything that refreshes. Callbacks hold a Handle instead
 * of the board, because an answer can come after the board is gone.
 */
#include "ServiceBoard.h"

#include <algorithm>
#include <cmath>

#include "bk/Director.h"
#include "bk/Log.h"
#include "shared/GameFonts.h"

namespace bk::host {

namespace {

// Columns, tabs and field are placed for a width of 320 design points; only heights follow the
// director's visible size.
constexpr float kWidth = 320;
constexpr Color4B kShade{11, 29, 51, 250};
constexpr Color4B kMineStrip{255, 214, 64, 40};
constexpr Color4B kFieldColour{28, 52, 84, 255};
constexpr Color4B kTabMarkColour{255, 214, 64, 255};
constexpr Color3B kMineColour{255, 214, 64};
constexpr Color3B kDimColour{170, 196, 226};
constexpr Color3B kRefusedColour{255, 150, 130};
constexpr const char* kButtonPicture = "picker_card.png";

// From the top: the title, the tabs (clear of the way-back arrow of the arcade scenes), the
// status line and the table; from the bottom: the way back, the name's message and its field.
constexpr float kTitleBelowTop = 28;
constexpr float kTabsBelowTop = 62;
constexpr float kStatusBelowTop = 94;
constexpr float kFirstRowBelowTop = 118;
constexpr float kRowStep = 22;
constexpr Size kTabSize{110, 30};
constexpr float kTabX[2] = {105, 215};
constexpr float kBackY = 26;
constexpr Size kBackSize{160, 34};
constexpr float kMessageY = 56;
constexpr float kFieldY = 84;
// Covers x from 14 to 236 and y from 70 to 98. The OK button starts 10 points further right, at
// 246, and ends at 312, inside the 320.
constexpr Rect kField{{14, kFieldY - 14}, {222, 28}};
constexpr Size kOkSize{66, 28};
// The field's top edge is at 98, so rows that stop at 104 stay clear of it. The back button ends
// at 43, below the 52 used when there is no name to show.
constexpr float kNameRoom = 104;   // the table stops above the name's field
constexpr float kNoNameRoom = 52;  // or above the way back

// Columns: the rank by its right edge, the name and the ship by their left, the score by its
// right.
constexpr float kRankRight = 36;
constexpr float kNameLeft = 46;
constexpr float kNameWidth = 142;
constexpr float kShipLeft = 194;
constexpr float kShipWidth = 60;
constexpr float kScoreRight = 308;
constexpr float kRowFont = 14;

// The index into fetched_, and also into tabs_ and kTabX, so it must agree with the order in which
// start() makes the tabs.
int periodIndex(BoardPeriod period) {
    return period == BoardPeriod::AllTime ? 0 : 1;
}

const char* periodName(BoardPeriod period) {
    return period == BoardPeriod::AllTime ? "all time" : "this week";
}

// A text of the strings table with its one "%s" put in by hand: the format comes from a content
// file, so it never reaches printf.
std::string filled(const std::string& format, const std::string& value) {
    std::string text = format;
    const auto at = text.find("%s");
    // A translation that lost its placeholder still shows the value, after a space.
    if (at == std::string::npos) return text + " " + value;
    return text.replace(at, 2, value);
}

// A label no wider than `width`: cut at a code point, with two dots to say so.
void fitWidth(LabelTTF& label, const std::string& words, float width) {
    // The label must already show `words`, since its measured size decides whether anything is
    // cut. Each round drops one more code point and measures again with the dots on. It stops at
    // one code point, so a very narrow width can still be exceeded.
    if (label.getContentSize().width <= width) return;
    std::size_t points = codePointCount(words);
    while (points > 1 && label.getContentSize().width > width) {
        --points;
        label.setString(firstCodePoints(words, points) + "..");
    }
}

}  // namespace

// Only keeps the setup and the touch mode; the children wait for start().
ServiceBoard::ServiceBoard(ServiceBoardSetup setup)
    : setup_(std::move(setup)), font_(game::fontForLanguage(setup_.language)) {
    // A swallowing layer: while it is up, nothing behind it (the end panel's buttons) is touched.
    setTouchMode(TouchMode::OneByOne);
    setSwallowsTouches(true);
    setTouchEnabled(true);
}

// The English text is the key for the lookup and also what is shown when no localize function was
// given.
std::string ServiceBoard::text(const std::string& english) const {
    return setup_.localize ? setup_.localize(english) : english;
}

// Without a parent the label goes on the board itself. The result is null when the label could not
// be made, which is why callers test it before use.
Ref<LabelTTF> ServiceBoard::label(const std::string& words, float size, Color3B colour, Vec2 at,
                                  Vec2 anchor, Node* parent, int z) {
    auto made = LabelTTF::create(words, font_, size, {}, TextHAlignment::Left);
    if (!made) return nullptr;
    made->setAnchorPoint(anchor);
    made->setPosition(at);
    made->setColor(colour);
    (parent ? parent : this)->addChild(made, z);
    return made;
}

// Buttons lie at z 2, above the table and the field's box at 1, while the tab mark at 3 is drawn
// over its button.
Ref<ControlButton> ServiceBoard::button(const std::string& words, float size, Size box, Vec2 at,
                                        int tag) {
    auto made = ControlButton::create(kButtonPicture);
    made->setTitleLabel(LabelTTF::create(words, font_, size, {}, TextHAlignment::Left));
    made->setPreferredSize(box);
    made->setPosition(at);
    addChild(made, 2, tag);
    return made;
}

void ServiceBoard::start() {
    visible_ = Director::getInstance().getWinSize();
    initWithColor(kShade, visible_);
    const float top = visible_.height;
    // The button callbacks below look the board up through this handle at each tap, so they do
    // nothing once it is gone.
    const Handle<ServiceBoard> self(this);

    label(setup_.title, 20, Color3B::white(), {kWidth / 2, top - kTitleBelowTop}, {0.5f, 0.5f});
    const char* tabNames[2] = {"All time", "This week"};
    for (int i = 0; i < 2; ++i) {
        const BoardPeriod period = i == 0 ? BoardPeriod::AllTime : BoardPeriod::ThisWeek;
        tabs_[i] = button(text(tabNames[i]), 14, kTabSize, {kTabX[i], top - kTabsBelowTop},
                          i == 0 ? kServiceBoardAllTimeTag : kServiceBoardWeekTag);
        tabs_[i]->addTouchUpInside([self, period](ControlButton*) {
            if (ServiceBoard* board = self.get()) board->showPeriod(period);
        });
    }
    tabMark_ = ColorLayer::create(kTabMarkColour, kTabSize.width - 16, 3);
    addChild(tabMark_, 3);
    statusLabel_ = label("", 12, kDimColour, {kWidth / 2, top - kStatusBelowTop}, {0.5f, 0.5f});
    table_ = std::make_shared<Node>();
    addChild(table_, 1);

    // Shares its height with the name field below; refresh() shows one or the other, never both.
    setName_ = button(text("Set your name"), 15, {200, 30}, {kWidth / 2, kFieldY},
                      kServiceBoardSetNameTag);
    setName_->addTouchUpInside([self](ControlButton*) {
        if (ServiceBoard* board = self.get()) board->startEntry();
    });
    fieldBox_ = ColorLayer::create(kFieldColour, kField.size.width, kField.size.height);
    fieldBox_->setPosition(kField.origin);
    addChild(fieldBox_, 1);
    // A child of the box, so its position counts from the box's corner: 8 points in, at half the
    // height.
    fieldLabel_ =
        label("", 14, Color3B::white(), {8, kField.size.height / 2}, {0, 0.5f}, fieldBox_.get());
    nameOk_ = button(text("OK"), 15, kOkSize,
                     {kField.origin.x + kField.size.width + 10 + kOkSize.width / 2, kFieldY},
                     kServiceBoardNameOkTag);
    nameOk_->addTouchUpInside([self](ControlButton*) {
        if (ServiceBoard* board = self.get()) board->submitEntry();
    });
    messageLabel_ = label("", 12, kDimColour, {kWidth / 2, kMessageY}, {0.5f, 0.5f});

    auto back = button(text("Back"), 16, kBackSize, {kWidth / 2, kBackY}, kRunBoardBackTag);
    back->addTouchUpInside([self](ControlButton*) {
        ServiceBoard* board = self.get();
        if (!board) return;
        // The field is closed first, so the keyboard is given back before the owner hears of the
        // close. close() may remove the board, so nothing touches it afterwards.
        board->cancelEntry();
        if (board->setup_.close) board->setup_.close();
    });
    // The children must all exist by now, since refresh() uses them. With a link the board then
    // shows that it is loading, without one the local runs.
    fetch(period_);
    refresh();
}

// --- the boards ---------------------------------------------------------------------------------

void ServiceBoard::fetch(BoardPeriod period) {
    Fetched& slot = fetched_[periodIndex(period)];
    // A period is asked once: the number stays in the slot after a reply, even a failed one, so
    // going back to a tab sends nothing new. Only answered() empties the slots.
    if (slot.ask != 0 || !setup_.link) return;
    // Numbers run on across both periods and are not reused, so a late reply can be told from the
    // current one. If question 1 is out when the name is set and the period is asked again as 2,
    // the reply to 1 finds 2 in the slot and is dropped.
    const int ask = slot.ask = ++asks_;
    const Handle<ServiceBoard> self(this);
    const std::string scene = setup_.scene;
    setup_.link->fetchBoard(scene, period, [self, period, scene, ask](const BoardReply& reply) {
        if (!reply.ok)
            bk::log("host: the %s board of %s from the score service: %s", periodName(period),
                    scene.c_str(), reply.error.c_str());
        else
            bk::log("host: the %s board of %s came: %zu in the top, %s", periodName(period),
                    scene.c_str(), reply.top.size(),
                    reply.mine ? "the player's among them" : "none the player's");
        ServiceBoard* board = self.get();
        if (!board) return;  // closed while it was asked
        Fetched& answered = board->fetched_[periodIndex(period)];
        if (answered.ask != ask) return;  // asked again since (the name was set)
        answered.reply = reply;
        // A reply for the other tab is kept but not drawn; showPeriod() finds it there later.
        if (board->period_ == period) board->refresh();
    });
}

void ServiceBoard::showPeriod(BoardPeriod period) {
    if (period == period_) return;
    period_ = period;
    // Does nothing when this period was asked before; refresh() then draws the kept reply, or the
    // loading line if it is still on its way.
    fetch(period);
    refresh();
}

// Worked out from the slot at each call instead of being stored, so it can't disagree with the
// replies. The link is tested first, because without one no slot is ever filled and the board
// would seem to load forever.
ServiceBoard::State ServiceBoard::state() const {
    const Fetched& slot = fetched_[periodIndex(period_)];
    if (!setup_.link) return State::Local;
    if (!slot.reply) return State::Loading;
    return slot.reply->ok ? State::Service : State::Local;
}

ServiceBoard::Line ServiceBoard::lineOf(const ServiceBoardRow& row) const {
    Line line;
    line.rank = std::to_string(row.rank);
    const std::string me = setup_.link ? setup_.link->playerId() : std::string();
    // An empty player id must not count as a match, or rows without an id would all be marked as
    // the player's.
    line.mine = !me.empty() && row.player == me;
    line.name = !row.name.empty() ? row.name : text(line.mine ? "You" : "Unnamed player");
    // A negative ship index means no ship, and the column stays empty.
    if (row.ship >= 0 && setup_.shipName) line.ship = setup_.shipName(row.ship);
    line.score = std::to_string(row.score);
    return line;
}

// The table gives up its lowest rows while the name's button, field or message needs the room.
// Both refresh() and layTable() measure with this, so the rows chosen agree with the space they
// are laid in.
float ServiceBoard::tableBottom() const {
    return (offersName() && state() != State::Local) || entering_ || !message_.empty()
               ? kNameRoom
               : kNoNameRoom;
}

// Rebuilds lines_ and status_ from the state, then brings the widgets in line with them. It
// changes none of the name entry's flags, so it may be called after any change.
void ServiceBoard::refresh() {
    const State now = state();
    lines_.clear();
    status_.clear();
    if (now == State::Loading) {
        // Rows are left out while loading, so those of the other tab don't stay under the wrong
        // heading.
        status_ = text("Loading...");
    } else if (now == State::Local) {
        // Reached without a link as well as after a failed reply.
        status_ = text("Could not reach the score service: this device's runs");
        for (const BoardRow& row : setup_.localRows) {
            Line line;
            line.rank = std::to_string(row.rank);
            // Local rows carry no player name; the latest run is marked as the player's and
            // labelled instead.
            line.name = row.newest ? text("newest") : std::string();
            line.score = std::to_string(row.score);
            line.mine = row.newest;
            lines_.push_back(std::move(line));
        }
        if (lines_.empty()) status_ += "\n" + text("No runs kept yet");
    } else {
        const BoardReply& reply = *fetched_[periodIndex(period_)].reply;
        for (const ServiceBoardRow& row : reply.top) lines_.push_back(lineOf(row));
        if (lines_.empty()) status_ = text("No runs on the board yet");
        const bool mineInTop =
            std::any_of(lines_.begin(), lines_.end(), [](const Line& line) { return line.mine; });
        if (reply.mine && !mineInTop) {
            // Below the top: the player's row, and the rows around it as far as they fit.
            const float first = visible_.height - kFirstRowBelowTop;
            // With a height of 480 and no name area, the first row is at 362 and (362 - 52) / 22
            // gives 14 whole steps, so 15 slots. Ten top rows and the gap line leave room for 4.
            // With the name area there are 12 slots and room for 1.
            const int slots = static_cast<int>(std::floor((first - tableBottom()) / kRowStep)) + 1;
            // At least one, so that the player's own row is always among the lines.
            const int room = std::max(1, slots - static_cast<int>(lines_.size()) - 1);
            // The service's order (of equal scores the earlier first), the player's own row
            // put in by its rank when the rows around it left it out.
            std::vector<ServiceBoardRow> near;
            for (const ServiceBoardRow& row : reply.around) {
                const bool inTop =
                    std::any_of(reply.top.begin(), reply.top.end(),
                                [&](const auto& t) { return t.player == row.player; });
                // A row already shown in the top is left out here, or it would appear twice.
                if (!inTop) near.push_back(row);
            }
            const auto isMine = [&](const auto& r) { return r.player == reply.mine->player; };
            if (std::none_of(near.begin(), near.end(), isMine))
                near.insert(std::find_if(near.begin(), near.end(),
                                         [&](const auto& r) { return r.rank > reply.mine->rank; }),
                            *reply.mine);
            // The insertion above makes sure the row is found, so this is a real index and never
            // the end.
            const auto at =
                static_cast<int>(std::find_if(near.begin(), near.end(), isMine) - near.begin());
            const int count = static_cast<int>(near.size());
            // Centres the window on the player's row and pushes it back inside the list at either
            // end. With 7 rows, room for 4 and the player at index 3, it shows 2 to 5; with the
            // player last, at 6, the start is held at 3 and it shows 3 to 6.
            int from = std::clamp(at - (room - 1) / 2, 0, std::max(0, count - room));
            const int to = std::min(count, from + room);
            lines_.push_back(Line{"", "", "", "", false, true});
            for (int i = from; i < to; ++i)
                lines_.push_back(lineOf(near[static_cast<std::size_t>(i)]));
        }
    }

    // The tabs, the status line and the table.
    for (int i = 0; i < 2; ++i) {
        const bool selected = periodIndex(period_) == i;
        if (LabelTTF* title = tabs_[i]->getTitleLabel())
            title->setColor(selected ? Color3B::white() : kDimColour);
    }
    const float top = visible_.height;
    // A layer is placed by its lower left corner, so half the mark's width of 94 is taken off the
    // tab's centre.
    tabMark_->setPosition({kTabX[periodIndex(period_)] - (kTabSize.width - 16) / 2,
                           top - kTabsBelowTop - kTabSize.height / 2 + 4});
    if (statusLabel_) statusLabel_->setString(status_);
    layTable();

    // The name.
    // With no board from the service, a name could not be set either.
    setName_->setVisible(offersName() && !entering_ && now != State::Local);
    fieldBox_->setVisible(entering_);
    nameOk_->setVisible(entering_);
    // Enter on the keyboard does not pass through this button, so submitEntry() tests sending_
    // too.
    nameOk_->setEnabled(!sending_);
    if (fieldLabel_) {
        // The underscore serves as a cursor and goes away while the name is being sent, when
        // typing is ignored.
        const std::string shown = field_.text() + field_.composing() + (sending_ ? "" : "_");
        fieldLabel_->setString(shown);
        fitWidth(*fieldLabel_, shown, kField.size.width - 12);
    }
    if (messageLabel_) {
        // The hint about allowed characters gives way to any message, such as a refusal.
        const bool hint = entering_ && message_.empty();
        messageLabel_->setString(hint ? text("Letters, digits and spaces, up to 16") : message_);
        messageLabel_->setColor(refused_ ? kRefusedColour : kDimColour);
    }
}

void ServiceBoard::layTable() {
    table_->removeAllChildren();
    float y = visible_.height - kFirstRowBelowTop;
    // y is a row's centre, so a row may reach half a step below the table's bottom before it is
    // cut: with 52 the last centre allowed is 41.
    const float bottom = tableBottom() - kRowStep / 2;
    for (const Line& line : lines_) {
        if (y < bottom) break;
        layLine(line, y);
        y -= kRowStep;
    }
}

void ServiceBoard::layLine(const Line& line, float y) {
    if (line.gap) {
        // Raised by 4 points because the dots sit at the foot of their line of text.
        label("...", kRowFont, kDimColour, {kWidth / 2, y + 4}, {0.5f, 0.5f}, table_.get());
        return;
    }
    if (line.mine) {
        // At z 0 in the table, so the labels at z 1 are drawn over it.
        auto strip = ColorLayer::create(kMineStrip, kWidth - 12, kRowStep - 2);
        strip->setPosition({6, y - (kRowStep - 2) / 2});
        table_->addChild(strip, 0);
    }
    const Color3B colour = line.mine ? kMineColour : Color3B::white();
    label(line.rank, kRowFont, line.mine ? kMineColour : kDimColour, {kRankRight, y}, {1, 0.5f},
          table_.get());
    // Cut to its column, which ends at 188, clear of the ship's column at 194.
    if (auto name = label(line.name, kRowFont, colour, {kNameLeft, y}, {0, 0.5f}, table_.get()))
        fitWidth(*name, line.name, kNameWidth);
    if (!line.ship.empty())
        if (auto ship = label(line.ship, 11, kDimColour, {kShipLeft, y}, {0, 0.5f}, table_.get()))
            fitWidth(*ship, line.ship, kShipWidth);
    label(line.score, kRowFont + 2, colour, {kScoreRight, y}, {1, 0.5f}, table_.get());
}

// --- the name -----------------------------------------------------------------------------------

bool ServiceBoard::offersName() const {
    return setup_.link && !named_ && !setup_.link->playerId().empty() &&
           setup_.link->playerName().empty();
}

Rect ServiceBoard::fieldRect() const {
    return kField;
}

// startEntry() alone takes the keyboard. cancelEntry(), answered() and onExit() give it back, each
// only while entering_ is set, so every take is matched by one return.
void ServiceBoard::takeKeyboard(bool on) {
    if (setup_.textInput) setup_.textInput(on, kField);
}

void ServiceBoard::startEntry() {
    if (entering_ || !offersName()) return;
    entering_ = true;
    refused_ = false;
    message_.clear();
    field_.clear();
    bk::log("host: the name field is open");
    takeKeyboard(true);
    refresh();
}

// Closes the field but does not call back a name already sent: its answer still reaches
// answered(), which can then show the result on the board.
void ServiceBoard::cancelEntry() {
    if (!entering_) return;
    entering_ = false;
    sending_ = false;
    refused_ = false;
    message_.clear();
    field_.clear();
    bk::log("host: the name field is closed");
    takeKeyboard(false);
    refresh();
}

void ServiceBoard::submitEntry() {
    if (!entering_ || sending_) return;
    const std::string name = field_.text();
    // Checked here first, so a name that breaks the rules is refused at once without a request,
    // and the field stays open to correct it.
    const NameProblem problem = nameProblem(name);
    if (problem != NameProblem::None) {
        message_ = text(nameProblemText(problem));
        refused_ = true;
        refresh();
        return;
    }
    sending_ = true;
    refused_ = false;
    message_ = text("Sending...");
    refresh();
    const Handle<ServiceBoard> self(this);
    // The link can't be null here: entering_ is only set when offersName() has found one.
    setup_.link->setName(name, [self, name](const NameReply& reply) {
        if (reply.ok) {
            bk::log("host: the name is set");
        } else {
            bk::log("host: the score service did not take the name: %s (%s)", reply.reason.c_str(),
                    reply.detail.c_str());
        }
        if (ServiceBoard* board = self.get()) board->answered(reply, name);
    });
}

void ServiceBoard::answered(const NameReply& reply, const std::string& name) {
    sending_ = false;
    // A name set earlier ends the entry just as success does, since asking again could not help;
    // only the message differs.
    if (reply.ok || reply.reason == "name-set") {
        // Set once: from now on the board offers no field.
        named_ = true;
        // The field may have been closed while the answer was on its way, and the keyboard given
        // back then.
        if (entering_) takeKeyboard(false);
        entering_ = false;
        field_.clear();
        refused_ = false;
        message_ =
            reply.ok ? filled(text("Your name is set: %s"), name) : text("The name was set before");
        // The rows show the name from the service's next answer.
        for (Fetched& slot : fetched_) slot = Fetched{};
        fetch(period_);
    } else {
        const std::string detail = reply.detail.empty() ? reply.reason : reply.detail;
        // entering_ and the typed text are left alone, so an open field can be corrected and sent
        // again.
        refused_ = true;
        message_ = filled(text("The name was not taken: %s"), detail);
    }
    refresh();
}

// Events the field doesn't want go back to the caller as false. While a name is being sent the
// rest are swallowed unread, Escape included, though the Back button still closes the field.
bool ServiceBoard::takeEvent(const SDL_Event& event) {
    if (!entering_ || !field_.takes(event)) return false;
    if (sending_) return true;  // the keyboard stays the field's until the answer
    switch (field_.handle(event)) {
        case NameField::Step::Changed:
            refresh();
            break;
        case NameField::Step::Submit:
            submitEntry();
            break;
        case NameField::Step::Cancel:
            cancelEntry();
            break;
        case NameField::Step::None:
            break;
    }
    return true;
}

void ServiceBoard::entryText(const std::string& text) {
    // Ignored while sending, so the field goes on showing the name that was sent.
    if (!entering_ || sending_) return;
    field_.replace(text);
    refresh();
}

// Covers removal from the scene without a tap on Back: the keyboard is given back, with no redraw
// of a board that is leaving.
void ServiceBoard::onExit() {
    if (entering_) {
        entering_ = false;
        takeKeyboard(false);
    }
    ColorLayer::onExit();
}

// The shared pointer exists before start() makes handles to the board and hands out callbacks.
Ref<ServiceBoard> makeServiceBoard(ServiceBoardSetup setup) {
    auto board = std::make_shared<ServiceBoard>(std::move(setup));
    board->start();
    return board;
}

}  // namespace bk::host
