// The score service's client with a scripted transport: scores.json, the outbox's files, the
// player kept private, a ticket's start given to the run, and which answers end a submission.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "BuildIdentity.h"
#include "ScoreClient.h"
#include "ScoreConfig.h"
#include "ScoreOutbox.h"
#include "bk/Rand48.h"
#include "support/files_test_util.h"

namespace {

using bk::host::ScoreAnswer;
using bk::host::ScoreClient;
using bk::host::ScoreRequest;
using bk::testing::LogCapture;
using bk::testing::readFile;
using bk::testing::TempDir;
using bk::testing::writeFile;
using nlohmann::json;

// Already in the form parseScoreConfig returns, closing slash included, because the tests hand it
// straight to the client and to outbox entries without parsing it.
constexpr const char* kService = "http://127.0.0.1:8090/";

TEST(ScoreConfig, OnlyAnHttpOrHttpsAddressIsTaken) {
    struct Case {
        const char* text;
        const char* service;  // "" for no service
    };
    // The three taken addresses show the result's form: the scheme in lower case and one slash at
    // the end, so request paths such as v1/runs can be appended. The refusals cover other schemes,
    // an empty host, a user name, a query, ports outside 1 to 65535, white space and the wrong
    // JSON types. The \n sits in a raw string, so it is the JSON parser that turns it into a real
    // newline.
    const Case cases[] = {
        {R"({"service": "http://127.0.0.1:8090/"})", "http://127.0.0.1:8090/"},
        {R"({"service": "HTTPS://scores.example/brakkel"})", "https://scores.example/brakkel/"},
        {R"({"service": "http://[::1]:8090"})", "http://[::1]:8090/"},
        {R"({"service": "file:///etc/passwd"})", ""},
        {R"({"service": "javascript:alert"})", ""},
        {R"({"service": "http://"})", ""},
        {R"({"service": "http://user:pw@host/"})", ""},
        {R"({"service": "http://host/?q=1"})", ""},
        {R"({"service": "http://host:0/"})", ""},
        {R"({"service": "http://host:99999/"})", ""},
        {R"({"service": "http://ho st/"})", ""},
        {R"({"service": "http://host\n/"})", ""},
        {R"({"service": 8090})", ""},
        {R"(["http://host/"])", ""},
        {R"({"service": "http://host/")", ""},  // cut short
    };
    for (const Case& c : cases) {
        // Made anew for each case and before the parse, so the counts below are of this case's
        // lines alone.
        LogCapture log;
        const bk::host::ScoreConfig config = bk::host::parseScoreConfig(c.text, "scores.json");
        EXPECT_EQ(config.service, c.service) << c.text;
        // A file that is not taken is one line, naming it.
        if (std::string(c.service).empty()) {
            ASSERT_EQ(log.lines().size(), 1u) << c.text;
            EXPECT_NE(log.lines()[0].find("scores.json"), std::string::npos);
        } else {
            EXPECT_TRUE(log.lines().empty()) << c.text;
        }
    }
}

TEST(ScoreConfig, AMissingFileIsNoServiceWithoutALineAndAFolderInItsPlaceIsOne) {
    TempDir dir;
    {
        LogCapture log;
        EXPECT_FALSE(bk::host::readScoreConfig(dir.path()).configured());
        EXPECT_TRUE(log.lines().empty());
    }
    ::mkdir((dir / "scores.json").c_str(), 0700);
    // A folder under the file's name exists but cannot be read as a file, so unlike a file that is
    // simply absent it must be reported.
    LogCapture log;
    EXPECT_FALSE(bk::host::readScoreConfig(dir.path()).configured());
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST(ScoreOutbox, EntriesAreWholeFilesInOrderAndADamagedOneIsSkippedAndLeft) {
    TempDir dir;
    bk::host::ScoreOutbox outbox(dir.path());
    // The empty first field is the entry's name. add() fills it in on the caller's own object,
    // which is why the entries are not const and their names can be checked afterwards.
    bk::host::OutboxEntry a{"", kService, "p1", "t1", "pellix", 12, "brakkel-run 1\nscene a\n"};
    bk::host::OutboxEntry b{"", kService, "p1", "t2", "main", 0, "brakkel-run 1\nscene b\n"};
    std::string why;
    ASSERT_TRUE(outbox.add(a, why)) << why;
    ASSERT_TRUE(outbox.add(b, why)) << why;
    EXPECT_EQ(a.name, "sub-000001.json");
    EXPECT_EQ(b.name, "sub-000002.json");
    const std::string folder = dir / "score-service/outbox";
    writeFile(folder + "/sub-000003.json", R"({"ticket": "t3", "rec)");  // a write cut short
    LogCapture log;
    const std::vector<bk::host::OutboxEntry> got = outbox.entries();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].ticket, "t1");
    EXPECT_EQ(got[0].record, a.record);
    EXPECT_EQ(got[0].score, 12);
    EXPECT_EQ(got[1].ticket, "t2");
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("sub-000003.json is damaged"), std::string::npos);
    // A new one never takes the place of one there, damaged or not.
    bk::host::OutboxEntry c = a;
    // c arrives with a's name, sub-000001.json, and add() replaces it. Only two entries went
    // through add() before, and the third file was written by hand, so a mere count of the calls
    // would give 3 and overwrite the damaged file.
    ASSERT_TRUE(outbox.add(c, why));
    EXPECT_EQ(c.name, "sub-000004.json");
    EXPECT_TRUE(outbox.remove("sub-000001.json"));
    EXPECT_EQ(bk::testing::listFolder(folder),
              (std::vector<std::string>{"sub-000002.json", "sub-000003.json", "sub-000004.json"}));
}

// Holds each request until the test answers it.
class ScriptedTransport : public bk::host::ScoreTransport {
public:
    struct Pending {
        std::string service;
        ScoreRequest request;
        Done done;
    };
    // Only queues. The callback is never run from inside send, so the client's code can rely on a
    // request's answer arriving later.
    void send(const std::string& service, ScoreRequest request, Done done) override {
        pending->push_back({service, std::move(request), std::move(done)});
    }
    // The due answers are swapped out before the first callback runs. A callback may therefore
    // lead to more being queued without disturbing the loop, and what is added meanwhile waits for
    // the next pump.
    void pump() override {
        std::vector<std::pair<Done, ScoreAnswer>> due;
        due.swap(*answers);
        for (auto& [done, answer] : due) done(answer);
    }
    // Both queues are shared because the transport itself is moved into the client: the fixture
    // keeps its own hold on them and can still read or clear them once the client is gone.
    std::shared_ptr<std::deque<Pending>> pending = std::make_shared<std::deque<Pending>>();
    std::shared_ptr<std::vector<std::pair<Done, ScoreAnswer>>> answers =
        std::make_shared<std::vector<std::pair<Done, ScoreAnswer>>>();
};

// Status 0 stands for no answer from the service at all, and is the one case that carries an error
// text. A retryAfter of -1 means the answer names no wait, which leaves the wait to the client.
ScoreAnswer answer(int status, const json& body = json::object(), int retryAfter = -1) {
    ScoreAnswer a;
    a.status = status;
    a.body = body.dump();
    a.retryAfter = retryAfter;
    if (status == 0) a.error = "Connection";
    return a;
}

// The score is fixed at 77, the number the log line and the service's answers in the tests repeat.
// Only the scene and the random state differ between records.
bk::host::RunRecord recordOf(const std::string& scene, std::uint64_t random) {
    bk::host::RunRecord r;
    r.build = bk::host::buildIdentity();
    r.scene = scene;
    r.random = random;
    r.layoutHeight = 480;
    r.score = 77;
    r.endStep = 700;
    return r;
}

// A client on a scratch data folder whose requests the test answers, on a clock it sets.
class ScoreClientTest : public ::testing::Test {
protected:
    // Each call points pending_ and answers_ at the new transport's queues, so after a second
    // start reply() no longer sees the first client's requests. The data folder is the same one,
    // which is how a restart of the game is played out.
    std::unique_ptr<ScoreClient> start() {
        bk::host::ScoreClientSetup setup;
        setup.dataDir = dir_.path();
        setup.service = kService;
        auto transport = std::make_unique<ScriptedTransport>();
        pending_ = transport->pending;
        answers_ = transport->answers;
        setup.transport = std::move(transport);
        // Reads now_ at every call, so a test moves the client's time by changing that field. The
        // client must not outlive the fixture.
        setup.now = [this] { return now_; };
        return std::make_unique<ScoreClient>(std::move(setup));
    }
    // Answers the oldest request to `path`; the next pump hands the answer over.
    ScoreRequest reply(const std::string& path, const ScoreAnswer& a) {
        for (auto it = pending_->begin(); it != pending_->end(); ++it) {
            if (it->request.path != path) continue;
            // Moved out before the erase, which invalidates the iterator; the function then
            // returns without going round the loop again.
            ScriptedTransport::Pending p = std::move(*it);
            pending_->erase(it);
            answers_->emplace_back(std::move(p.done), a);
            return p.request;
        }
        ADD_FAILURE() << "no request to " << path;
        return {};
    }
    static bool logged(const LogCapture& log, const std::string& text) {
        for (const std::string& line : log.lines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    // A player and the three scenes' tickets, as a first start gets them.
    void readyTickets(ScoreClient& client) {
        // Three pumps are needed, in this order: the first asks for a player, the second hands the
        // player over and asks for the tickets, the third hands the tickets over. It works only on
        // a folder with no saved player, since otherwise no request to v1/players is made.
        client.pump();
        reply("v1/players",
              answer(201, {{"id", std::string(32, 'a')}, {"secret", std::string(32, 'b')}}));
        client.pump();
        // Expects nothing but ticket requests in the queue, as each turn reads the front one's
        // scene and then answers the oldest ticket request, which is then the same one.
        while (!pending_->empty()) {
            const json body = json::parse(pending_->front().request.body);
            const std::string scene = body["scene"];
            json t = {{"ticket", "tk-" + scene}, {"scene", scene}, {"expires", now_ + 7200}};
            // The main game takes a 32-bit seed, while the other scenes take the generator's whole
            // 48-bit state as hexadecimal text.
            if (scene == "main") {
                t["seed"] = 185299190;
            } else {
                t["random"] = "0x5d8708fb37a5";
            }
            reply("v1/tickets", answer(201, t));
        }
        client.pump();
    }
    std::vector<std::string> outboxFiles() const {
        const std::string folder = dir_ / "score-service/outbox";
        // The folder does not exist until a run is first kept, and that counts as an empty outbox.
        return ::access(folder.c_str(), F_OK) == 0 ? bk::testing::listFolder(folder)
                                                   : std::vector<std::string>{};
    }

    TempDir dir_;
    double now_ = 1800000000;
    std::shared_ptr<std::deque<ScriptedTransport::Pending>> pending_;
    std::shared_ptr<std::vector<std::pair<bk::host::ScoreTransport::Done, ScoreAnswer>>> answers_;
};

TEST_F(ScoreClientTest, ThePlayerIsKeptPrivateAndItsSecretNeverLogged) {
    LogCapture log;
    {
        auto client = start();
        readyTickets(*client);
        EXPECT_EQ(client->playerId(), std::string(32, 'a'));
    }
    // The secret is in this file, so it must be readable and writable by its owner alone, and its
    // folder closed to others too.
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "score-service/player.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((dir_ / "score-service").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (const std::string& line : log.lines())
        EXPECT_EQ(line.find(std::string(32, 'b')), std::string::npos) << line;
    // The next start takes the same player and its tickets, and asks for none.
    auto again = start();
    // A pump with nothing to ask proves that the tickets, like the player, were read back from the
    // folder: the first client was destroyed at the end of its block.
    again->pump();
    EXPECT_EQ(again->playerId(), std::string(32, 'a'));
    EXPECT_TRUE(pending_->empty());
    ASSERT_TRUE(again->ticketFor("pellix"));
    EXPECT_EQ(again->ticketFor("pellix")->id, "tk-pellix");
}

TEST_F(ScoreClientTest, ARunStartsFromItsTicketAndIsInTheOutboxBeforeItIsSent) {
    auto client = start();
    // Before a ticket is ready the run plays as it would and is only kept here.
    bk::sharedGameRandom().setState(0x330e);
    client->sceneStarts("pellix");
    // The state was set to a known value just before, so finding it unchanged shows that
    // sceneStarts left the generator alone.
    EXPECT_EQ(bk::sharedGameRandom().state(), 0x330eu);
    client->runEnded(recordOf("pellix", 0x330e));
    EXPECT_TRUE(outboxFiles().empty());

    readyTickets(*client);
    client->sceneStarts("pellix");
    EXPECT_EQ(bk::sharedGameRandom().state(), 0x5d8708fb37a5u);
    EXPECT_FALSE(client->ticketFor("pellix"));  // used; the next is asked for
    // The main game seeds, then starts: the ticket's seed takes the place of its own.
    bk::sharedGameRandom().seed48(3);
    // The order matters: seed48(3) has already set the state, and sceneStarts must come after it
    // or the ticket's seed would be lost.
    client->sceneStarts("main");
    // The seed goes in the upper 32 bits and 0x330e in the lower 16, as srand48 does it: 185299190
    // is 0x0b0b70f6, so the state is 0x0b0b70f6330e.
    EXPECT_EQ(bk::sharedGameRandom().state(), (185299190ull << 16) | 0x330e);
    client->runEnded(recordOf("main", (185299190ull << 16) | 0x330e));
    // Checked before any pump, so the file is on disk before the run can have been sent. A crash
    // in between would not lose it.
    EXPECT_EQ(outboxFiles(), std::vector<std::string>{"sub-000001.json"});
    const std::string kept = readFile(dir_ / "score-service/outbox/sub-000001.json");
    EXPECT_NE(kept.find("tk-main"), std::string::npos);

    client->pump();  // two new tickets asked for, then the run sent
    ASSERT_EQ(pending_->size(), 3u);
    // Both ticket requests fail, so the run's is the only good answer the next pump hands over.
    reply("v1/tickets", answer(503));
    reply("v1/tickets", answer(503));
    const ScoreRequest sent = reply("v1/runs", answer(200, {{"accepted", true}, {"score", 77}}));
    EXPECT_TRUE(sent.slow);
    EXPECT_EQ(sent.playerId, std::string(32, 'a'));
    EXPECT_EQ(json::parse(sent.body)["ticket"], "tk-main");
    EXPECT_EQ(json::parse(sent.body)["record"],
              bk::host::formatRunRecord(recordOf("main", (185299190ull << 16) | 0x330e)));
    LogCapture log;
    client->pump();
    EXPECT_TRUE(outboxFiles().empty());
    EXPECT_EQ(client->waiting(), 0u);
    EXPECT_TRUE(logged(log, "scores: the main run (ticket tk-main, score 77) was accepted"));
}

TEST_F(ScoreClientTest, OnlyAFinalAnswerTakesARunOutOfTheOutbox) {
    struct Case {
        ScoreAnswer got;
        bool final;
        double retryAfter;  // when it is not: the seconds until it is sent again
    };
    // A 4xx verdict on the run is as final as a 200, but 429 is not, since it only asks for
    // patience. Where the answer names a wait, 5 or 30 seconds, that is the one kept; the 500 and
    // the lost connection name none, and the first wait is then 2 seconds.
    const Case cases[] = {
        {answer(200, {{"accepted", true}, {"score", 77}}), true, 0},
        {answer(422, {{"accepted", false}, {"reason", "score-differs"}}), true, 0},
        {answer(409, {{"accepted", false}, {"reason", "ticket"}}), true, 0},
        {answer(403, {{"accepted", false}, {"reason", "ticket"}}), true, 0},
        {answer(503, {{"reason", "busy"}}, 5), false, 5},
        {answer(429, {{"reason", "too-many"}}, 30), false, 30},
        {answer(500, {{"reason", "replay-failed"}}), false, 2},
        {answer(0), false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.got.status);
        auto client = start();
        readyTickets(*client);
        client->sceneStarts("drimble");
        client->runEnded(recordOf("drimble", 0x5d8708fb37a5));
        client->pump();
        LogCapture log;
        reply("v1/runs", c.got);
        client->pump();
        EXPECT_EQ(outboxFiles().size(), c.final ? 0u : 1u);
        EXPECT_TRUE(logged(log, c.final ? (c.got.status == 200 ? "was accepted" : "was refused")
                                        : "was not taken"));
        if (!c.final) {
            // Not before the wait, then once more.
            now_ += c.retryAfter - 0.5;
            pending_->clear();  // the next drimble ticket, never answered
            // For a wait of 5 the clock stands 4.5 seconds after the answer here and 5.5 at the
            // next pump, so the run must be sent again between the two.
            client->pump();
            EXPECT_TRUE(pending_->empty());
            now_ += 1;
            client->pump();
            reply("v1/runs", answer(200, {{"accepted", true}}));
            client->pump();
            EXPECT_TRUE(outboxFiles().empty());
        }
        pending_->clear();
        // The client goes before its folder does, so it cannot write there afterwards. The folder
        // must go too, because the next case's readyTickets needs a first start without a player.
        client.reset();
        std::filesystem::remove_all(dir_ / "score-service");
    }
}

TEST_F(ScoreClientTest, WhatIsLeftInTheOutboxIsSentAtTheNextStart) {
    {
        auto client = start();
        readyTickets(*client);
        client->sceneStarts("pellix");
        client->runEnded(recordOf("pellix", 0x5d8708fb37a5));
        // The game ends before the service answers.
    }
    ASSERT_EQ(outboxFiles().size(), 1u);
    auto client = start();
    // The count is right before any pump, so the constructor itself reads the outbox. No pump
    // followed runEnded in the first client, so the file is all that is left of the run.
    EXPECT_EQ(client->waiting(), 1u);
    client->pump();
    const ScoreRequest sent = reply("v1/runs", answer(200, {{"accepted", true}}));
    EXPECT_EQ(json::parse(sent.body)["ticket"], "tk-pellix");
    client->pump();
    EXPECT_TRUE(outboxFiles().empty());
}

TEST_F(ScoreClientTest, AnExpiringTicketIsRenewedAndANearlyExpiredOneIsNotPlayed) {
    auto client = start();
    readyTickets(*client);
    // Of the 7200 seconds 1700 are left, just under the 1800 at which renewal begins. All three
    // scenes' tickets are that old, hence three requests.
    now_ += 7200 - 1700;  // under half an hour left: a new one is asked for, the old one kept
    client->pump();
    ASSERT_EQ(pending_->size(), 3u);
    EXPECT_TRUE(client->ticketFor("pellix"));
    // Now 500 seconds are left, under the limit of 600. The renewals are still unanswered, so
    // there is no newer ticket to fall back on and the generator must stay as it is.
    now_ += 1200;  // under ten minutes left: no run starts from it
    bk::sharedGameRandom().setState(0x330e);
    client->sceneStarts("pellix");
    EXPECT_EQ(bk::sharedGameRandom().state(), 0x330eu);
}

TEST_F(ScoreClientTest, TheBoardScreensLineReadsBoardsAndSetsTheNameOnce) {
    auto client = start();
    readyTickets(*client);
    std::vector<bk::host::BoardReply> boards;
    client->fetchBoard("main", bk::host::BoardPeriod::ThisWeek,
                       [&](const bk::host::BoardReply& r) { boards.push_back(r); });
    client->fetchBoard("pellix", bk::host::BoardPeriod::AllTime,
                       [&](const bk::host::BoardReply& r) { boards.push_back(r); });
    const json row = {{"rank", 1},
                      {"player", std::string(32, 'a')},
                      {"name", "Ann"},
                      {"score", 120},
                      {"ship", 2}};
    // reply() compares the whole path, so this also fixes the query: the period's word, ten rows
    // and the player's id. The braces around row make a one-element array for top and around,
    // while mine is the row itself.
    const ScoreRequest asked =
        reply("v1/boards/main?period=week&n=10&player=" + std::string(32, 'a'),
              answer(200, {{"scene", "main"}, {"top", {row}}, {"mine", row}, {"around", {row}}}));
    EXPECT_EQ(asked.method, "GET");
    reply("v1/boards/pellix?period=all&n=10&player=" + std::string(32, 'a'), answer(0));
    EXPECT_TRUE(boards.empty());  // answers come in the pump, never in the call
    client->pump();
    ASSERT_EQ(boards.size(), 2u);
    ASSERT_TRUE(boards[0].ok);
    EXPECT_EQ(boards[0].period, bk::host::BoardPeriod::ThisWeek);
    ASSERT_EQ(boards[0].top.size(), 1u);
    EXPECT_EQ(boards[0].top[0].name, "Ann");
    EXPECT_EQ(boards[0].top[0].ship, 2);
    ASSERT_TRUE(boards[0].mine);
    EXPECT_EQ(boards[0].mine->score, 120);
    EXPECT_FALSE(boards[1].ok);
    EXPECT_NE(boards[1].error.find("cannot be reached"), std::string::npos);

    std::vector<bk::host::NameReply> names;
    auto named = [&](const bk::host::NameReply& r) { names.push_back(r); };
    client->setName("Ann", named);
    reply("v1/players/" + std::string(32, 'a') + "/name", answer(200, {{"name", "Ann"}}));
    // Sent before the first answer is handed over, so the client cannot yet know that a name is
    // set. The refusal is the service's, and it must not replace the name Ann.
    client->setName("Bob", named);
    reply("v1/players/" + std::string(32, 'a') + "/name",
          answer(409, {{"error", "name-set"}, {"detail", "this player's name is already set"}}));
    client->pump();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_TRUE(names[0].ok);
    EXPECT_FALSE(names[1].ok);
    EXPECT_EQ(names[1].reason, "name-set");
    EXPECT_EQ(client->playerName(), "Ann");
    // Destroyed first, so that the name read next can only come from the data folder.
    client.reset();
    EXPECT_EQ(start()->playerName(), "Ann");  // kept with the player
}

}  // namespace
