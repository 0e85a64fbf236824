// The score service's board behind Rank, against a link whose answers come when the test says:
// the rows, the player's own row in and below the top, the tabs, the way back to this device's
// runs when the service fails, the name typed and set once, and the keyboard kept from the game
// while the name's field has it.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "MessageLog.h"
#include "NameEntry.h"
#include "ScoreLink.h"
#include "ServiceBoard.h"
#include "WindowSession.h"
#include "bk/Director.h"
#include "support/Stage.h"

namespace {

using bk::host::BoardPeriod;
using bk::host::BoardReply;
using bk::host::NameProblem;
using bk::host::NameReply;
using bk::host::ServiceBoard;
using bk::host::ServiceBoardRow;
using bk::host::WindowSession;

// A configured link that keeps every request until the test answers it.
class FakeLink : public bk::host::ScoreLink {
public:
    struct BoardAsk {
        std::string scene;
        BoardPeriod period;
        std::function<void(const BoardReply&)> done;
    };
    struct NameAsk {
        std::string name;
        std::function<void(const NameReply&)> done;
    };

    bool configured() const override { return true; }
    std::string playerId() const override { return id; }
    std::string playerName() const override { return name; }
    void fetchBoard(const std::string& scene, BoardPeriod period,
                    std::function<void(const BoardReply&)> done) override {
        boards.push_back({scene, period, std::move(done)});
    }
    void setName(const std::string& wanted, std::function<void(const NameReply&)> done) override {
        names.push_back({wanted, std::move(done)});
    }

    // The oldest board asked for gets `reply`.
    void answerBoard(BoardReply reply) {
        ASSERT_FALSE(boards.empty());
        BoardAsk ask = std::move(boards.front());
        boards.pop_front();
        reply.scene = ask.scene;
        reply.period = ask.period;
        ask.done(reply);
    }
    void answerName(NameReply reply) {
        ASSERT_FALSE(names.empty());
        NameAsk ask = std::move(names.front());
        names.pop_front();
        if (reply.ok) name = ask.name;
        ask.done(reply);
    }

    std::string id = "me";
    std::string name;
    std::deque<BoardAsk> boards;
    std::deque<NameAsk> names;
};

ServiceBoardRow row(int rank, const std::string& player, const std::string& name, int score,
                    int ship = -1) {
    return {rank, player, name, score, ship};
}

// The top ten of others, ranks 1 to 10, scores 1000 down.
BoardReply topTen() {
    BoardReply reply;
    reply.ok = true;
    for (int i = 0; i < 10; ++i)
        reply.top.push_back(row(i + 1, "p" + std::to_string(i),
                                i == 3 ? "" : "Name" + std::to_string(i), 1000 - 10 * i, i % 3));
    return reply;
}

std::vector<std::string> shown(const ServiceBoard& board) {
    std::vector<std::string> out;
    for (const ServiceBoard::Line& line : board.lines())
        out.push_back(line.gap ? "..."
                               : line.rank + " " + line.name + " " + line.ship + " " + line.score +
                                     (line.mine ? " *" : ""));
    return out;
}

// A running scene, a session with the link and this device's runs, and Rank tapped.
struct Board {
    explicit Board(bk::Size pixels = {640, 960}, std::string language = "en") : stage(pixels) {
        stage.director().runWithScene(bk::Scene::create());
        stage.step();
        WindowSession::Setup setup;
        setup.language = std::move(language);
        setup.scoreLink = &link;
        setup.keptRuns = [] {
            return std::vector<bk::host::RunStore::Entry>{{"run-000001.txt", 1, "main", 70, 0},
                                                          {"run-000002.txt", 2, "main", 90, 0}};
        };
        setup.shipName = [](int ship) { return "Ship" + std::to_string(ship); };
        setup.textInput = [this](bool on, SDL_Rect) { keyboard.push_back(on); };
        session = std::make_unique<WindowSession>(std::move(setup));
        session->observe([this](const bk::host::TouchEvent& e) { reached.push_back(e); });
        session->answerThrough(messages, std::nullopt);
        messages.send("popRank");
        stage.step();
    }

    ServiceBoard* board() {
        bk::Node* up = stage.director().getRunningScene()->getChildByTag(bk::host::kRunBoardTag);
        return dynamic_cast<ServiceBoard*>(up);
    }
    bool handle(const SDL_Event& e) { return session->handle(e, nullptr); }

    bk::test::Stage stage;
    FakeLink link;
    bk::host::MessageLog messages{[] { return 0L; }};
    std::unique_ptr<WindowSession> session;
    std::vector<bk::host::TouchEvent> reached;
    std::vector<bool> keyboard;
};

SDL_Event key(SDL_Keycode code, Uint32 type = SDL_KEYDOWN) {
    SDL_Event e{};
    e.type = type;
    e.key.type = type;
    e.key.keysym.sym = code;
    return e;
}

SDL_Event textEvent(Uint32 type, const char* text) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_TEXTINPUT) {
        SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    } else {
        SDL_strlcpy(e.edit.text, text, sizeof e.edit.text);
    }
    return e;
}

TEST(ServiceBoard, ShowsTheTopTenAndMarksThePlayersRow) {
    Board b;
    ServiceBoard* board = b.board();
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(b.link.boards.size(), 1u);
    EXPECT_EQ(b.link.boards[0].scene, "main");
    EXPECT_EQ(b.link.boards[0].period, BoardPeriod::AllTime);
    EXPECT_EQ(board->state(), ServiceBoard::State::Loading);
    EXPECT_EQ(board->statusLine(), "Loading...");
    EXPECT_TRUE(board->lines().empty());

    BoardReply reply = topTen();
    reply.top[6].player = "me";
    reply.mine = reply.top[6];
    reply.around = {reply.top[5], reply.top[6], reply.top[7]};
    b.link.answerBoard(reply);
    EXPECT_EQ(board->state(), ServiceBoard::State::Service);
    EXPECT_EQ(board->statusLine(), "");
    const auto lines = shown(*board);
    ASSERT_EQ(lines.size(), 10u);  // among the ten: no row of its own below
    EXPECT_EQ(lines[0], "1 Name0 Ship0 1000");
    EXPECT_EQ(lines[3], "4 Unnamed player Ship0 970");
    EXPECT_EQ(lines[6], "7 Name6 Ship0 940 *");
    b.stage.step();
}

// Outside the top ten the player's row comes below it, after a break, with as many of the rows
// around it as the screen has room for; a short screen keeps only the player's own.
TEST(ServiceBoard, ShowsThePlayerBelowTheTopWithTheRowsAroundAsTheyFit) {
    struct Case {
        const char* name;
        bk::Size pixels;
        std::vector<std::string> below;
    };
    for (const Case& c : {Case{"2:3", {640, 960}, {"...", "27 Me Ship1 300 *"}},
                          Case{"9:19.5",
                               {1080, 2340},
                               {"...", "25 N25 Ship1 320", "26 Unnamed player Ship1 310",
                                "27 Me Ship1 300 *", "27 Tie Ship1 300", "29 N29 Ship1 280"}}}) {
        Board b(c.pixels);
        BoardReply reply = topTen();
        reply.mine = row(27, "me", "Me", 300, 1);
        reply.around = {row(25, "q25", "N25", 320, 1), row(26, "q26", "", 310, 1), *reply.mine,
                        row(27, "q27", "Tie", 300, 1), row(29, "q29", "N29", 280, 1)};
        b.link.answerBoard(reply);
        auto lines = shown(*b.board());
        ASSERT_GE(lines.size(), 10u) << c.name;
        lines.erase(lines.begin(), lines.begin() + 10);
        EXPECT_EQ(lines, c.below) << c.name;
    }
}

// Each tab asks for its own board once; an answer for the other tab does not show on this one.
TEST(ServiceBoard, TheTabsAskForTheirOwnBoards) {
    Board b;
    ServiceBoard* board = b.board();
    board->showPeriod(BoardPeriod::ThisWeek);
    ASSERT_EQ(b.link.boards.size(), 2u);
    EXPECT_EQ(b.link.boards[1].period, BoardPeriod::ThisWeek);
    b.link.answerBoard(topTen());  // the all-time one
    EXPECT_EQ(board->state(), ServiceBoard::State::Loading);
    BoardReply week;
    week.ok = true;
    week.top = {row(1, "w", "Weekly", 55, 2)};
    b.link.answerBoard(week);
    EXPECT_EQ(shown(*board), (std::vector<std::string>{"1 Weekly Ship2 55"}));
    board->showPeriod(BoardPeriod::AllTime);  // already there: not asked again
    EXPECT_TRUE(b.link.boards.empty());
    EXPECT_EQ(shown(*board).size(), 10u);
}

// A service that cannot be reached, or answers an error: this device's best runs, and a line
// saying why. An answer after the board closed goes nowhere.
TEST(ServiceBoard, FallsBackToTheRunsKeptHereWhenTheServiceFails) {
    Board b;
    ServiceBoard* board = b.board();
    BoardReply failed;
    failed.error = "cannot connect to scores.example";
    b.link.answerBoard(failed);
    EXPECT_EQ(board->state(), ServiceBoard::State::Local);
    EXPECT_EQ(board->statusLine(), "Could not reach the score service: this device's runs");
    EXPECT_EQ(shown(*board), (std::vector<std::string>{"1 newest  90 *", "2   70"}));

    board->showPeriod(BoardPeriod::ThisWeek);
    b.messages.send("popRank");  // while up: no second board
    b.stage.step();
    b.stage.director().getRunningScene()->removeChildByTag(bk::host::kRunBoardTag);
    b.link.answerBoard(topTen());
    EXPECT_EQ(b.board(), nullptr);
    EXPECT_TRUE(b.link.boards.empty());
}

TEST(NameEntry, HoldsNamesToTheServicesRules) {
    struct Case {
        const char* name;
        NameProblem problem;
    };
    for (const Case& c :
         {Case{"Ada", NameProblem::None}, Case{"Ada Lovelace 2", NameProblem::None},
          Case{"李小龍", NameProblem::None},
          Case{"हिन्दी", NameProblem::None},  // vowel signs and a virama
          Case{"Zoë", NameProblem::None}, Case{"1234567890123456", NameProblem::None},
          Case{"", NameProblem::Empty}, Case{"12345678901234567", NameProblem::TooLong},
          Case{"一二三四五六七八九十一二三四五六七", NameProblem::TooLong},
          Case{"   ", NameProblem::NoLetter}, Case{"a\tb", NameProblem::NotAllowed},
          Case{"a\u200bb", NameProblem::NotAllowed},  // zero-width space
          Case{"a\u202eb", NameProblem::NotAllowed},  // a direction mark
          Case{"Robert'); DROP", NameProblem::NotAllowed},
          Case{"\xc3\x28", NameProblem::NotAllowed}}) {  // broken UTF-8
        EXPECT_EQ(bk::host::nameProblem(c.name), c.problem) << c.name;
    }
}

// The player without a name is offered the field; a name the client can tell is wrong is not
// sent, one the service refuses shows its detail and may be typed again, and a name taken ends
// the offer for good (as a name set before does).
TEST(ServiceBoard, SetsTheNameOnceAndShowsWhyOneIsRefused) {
    Board b;
    ServiceBoard* board = b.board();
    b.link.answerBoard(topTen());
    ASSERT_TRUE(board->offersName());
    board->startEntry();
    EXPECT_TRUE(board->entering());
    EXPECT_EQ(b.keyboard, std::vector<bool>{true});

    board->submitEntry();  // nothing typed
    EXPECT_EQ(board->entryMessage(), "Type a name first");
    b.session->textEntered("Mr.Ed", WindowSession::TextStep::Submit);
    EXPECT_EQ(board->entryMessage(), "Only letters, digits and spaces");
    EXPECT_TRUE(b.link.names.empty());

    b.session->textEntered("Dirty Word", WindowSession::TextStep::Submit);
    ASSERT_EQ(b.link.names.size(), 1u);
    EXPECT_EQ(b.link.names[0].name, "Dirty Word");
    EXPECT_TRUE(board->sendingName());
    b.session->textEntered("Other", WindowSession::TextStep::Submit);  // one at a time
    EXPECT_EQ(b.link.names.size(), 1u);
    b.link.answerName({false, "bad-name", "the name is not allowed here"});
    EXPECT_EQ(board->entryMessage(), "The name was not taken: the name is not allowed here");
    EXPECT_TRUE(board->entering());

    b.session->textEntered("Ada", WindowSession::TextStep::Submit);
    b.link.answerName({true, "", ""});
    EXPECT_FALSE(board->entering());
    EXPECT_FALSE(board->offersName());
    EXPECT_EQ(board->entryMessage(), "Your name is set: Ada");
    EXPECT_EQ(b.keyboard, (std::vector<bool>{true, false}));
    // The board is asked again, to show the name.
    ASSERT_EQ(b.link.boards.size(), 1u);
    board->startEntry();
    EXPECT_FALSE(board->entering());

    // Set on another device: the service says so, and the offer ends.
    Board other;
    other.link.answerBoard(topTen());
    other.board()->startEntry();
    other.session->textEntered("Ada", WindowSession::TextStep::Submit);
    other.link.answerName({false, "name-set", "the name is set already"});
    EXPECT_FALSE(other.board()->offersName());
    EXPECT_FALSE(other.board()->entering());

    // An answer to a question asked before the name was set does not show after it.
    Board stale;
    stale.link.answerBoard(topTen());
    stale.board()->showPeriod(BoardPeriod::ThisWeek);
    stale.board()->startEntry();
    stale.session->textEntered("Ada", WindowSession::TextStep::Submit);
    stale.link.answerName({true, "", ""});
    ASSERT_EQ(stale.link.boards.size(), 2u);
    stale.link.answerBoard(topTen());  // the week's, asked before
    EXPECT_EQ(stale.board()->state(), ServiceBoard::State::Loading);
    BoardReply withName = topTen();
    withName.top[0] = row(1, "me", "Ada", 1000, 0);
    stale.link.answerBoard(withName);
    EXPECT_EQ(shown(*stale.board())[0], "1 Ada Ship0 1000 *");

    // A player with a name is offered nothing.
    Board named;
    named.link.name = "Ada";
    EXPECT_FALSE(named.board()->offersName());
}

// While the field has the keyboard every key and text event is the field's: the game sees none
// (an arrow key is no touch, Escape pauses nothing), Escape closes the field, and then the keys
// are the host's again.
TEST(ServiceBoard, TypedKeysNeverReachTheGame) {
    Board b;
    ServiceBoard* board = b.board();
    board->startEntry();
    for (const SDL_Event& e :
         {textEvent(SDL_TEXTINPUT, "Zo"), textEvent(SDL_TEXTINPUT, "\xc3\xab"), key(SDLK_p),
          key(SDLK_p, SDL_KEYUP), key(SDLK_LEFT), key(SDLK_LEFT, SDL_KEYUP),
          textEvent(SDL_TEXTEDITING, "ni"), key(SDLK_BACKSPACE),  // the input method's
          textEvent(SDL_TEXTEDITING, ""), textEvent(SDL_TEXTINPUT, "x"), key(SDLK_BACKSPACE)}) {
        EXPECT_TRUE(b.handle(e)) << e.type;
    }
    EXPECT_EQ(board->field().text(), "Zo\xc3\xab");
    EXPECT_TRUE(b.reached.empty());
    EXPECT_FALSE(b.session->lifecycle().pausedByKey());

    EXPECT_TRUE(b.handle(key(SDLK_ESCAPE)));
    EXPECT_FALSE(board->entering());
    EXPECT_FALSE(b.session->lifecycle().pausedByKey());
    EXPECT_EQ(b.keyboard, (std::vector<bool>{true, false}));
    EXPECT_FALSE(b.session->textEntryActive());
    EXPECT_FALSE(b.handle(key(SDLK_ESCAPE)));  // the host's: it pauses

    // Enter sends the field; closing the board gives the keyboard back.
    board->startEntry();
    for (const SDL_Event& e : {textEvent(SDL_TEXTINPUT, "Ada"), key(SDLK_RETURN)})
        EXPECT_TRUE(b.handle(e));
    ASSERT_EQ(b.link.names.size(), 1u);
    EXPECT_EQ(b.link.names[0].name, "Ada");
    b.stage.director().getRunningScene()->removeChildByTag(bk::host::kRunBoardTag);
    EXPECT_EQ(b.keyboard, (std::vector<bool>{true, false, true, false}));
    EXPECT_FALSE(b.session->textEntryActive());
    b.link.answerName({true, "", ""});  // after the board went: nothing to show it on
}

// Rank opens the service's board when the link is configured, the local board otherwise, and
// a score address in the links file wins over both.
TEST(ServiceBoard, RankOpensItOnlyWithAConfiguredLink) {
    struct Unconfigured : FakeLink {
        bool configured() const override { return false; }
    };
    struct Case {
        const char* name;
        bool configured, linked;
        const char* board;  // "service", "local" or ""
    };
    for (const Case& c :
         {Case{"configured", true, false, "service"}, Case{"not configured", false, false, "local"},
          Case{"address", true, true, ""}}) {
        bk::test::Stage stage;
        stage.director().runWithScene(bk::Scene::create());
        stage.step();
        FakeLink configured;
        Unconfigured unconfigured;
        WindowSession::Setup setup;
        setup.scoreLink =
            c.configured ? static_cast<bk::host::ScoreLink*>(&configured) : &unconfigured;
        setup.keptRuns = [] { return std::vector<bk::host::RunStore::Entry>{}; };
        WindowSession session(std::move(setup));
        bk::host::PlatformServices services;
        services.openAddress = [](const std::string&) { return std::string(); };
        bk::host::Links links;
        if (c.linked) links["popRank"] = "https://scores.example/board";
        bk::host::MessageLog messages([] { return 0L; });
        session.answerThrough(messages, bk::host::PlatformAnswers(services, links, ""));
        messages.send("popRank");
        stage.step();
        bk::Node* up = stage.director().getRunningScene()->getChildByTag(bk::host::kRunBoardTag);
        const std::string board = !up ? "" : dynamic_cast<ServiceBoard*>(up) ? "service" : "local";
        EXPECT_EQ(board, c.board) << c.name;
        EXPECT_EQ(configured.boards.size(), board == "service" ? 1u : 0u) << c.name;
    }
}

}  // namespace
