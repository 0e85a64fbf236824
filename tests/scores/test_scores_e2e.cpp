// The score service end to end: the real brakkel-scores on a scratch SQLite file and a free
// port, fed records the real brakkel played headless. A ticketed run is replayed and counted;
// every refusal says why and stores nothing; accepted runs outlive a kill -9.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ServiceProcess.h"
#include "support/RecordText.h"
#include "support/RunHost.h"
#include "support/files_test_util.h"

namespace {

using bk::testing::fieldOf;
using bk::testing::readFile;
using bk::testing::replacedLine;
using bk::testing::TempDir;
using bk::testing::writeFile;
using nlohmann::json;

// pellix's generator state as the host starts it today; tickets are made to carry it.
constexpr const char* kHostState = "330e";

// A run of `scene`: the bot plays, then a finger down the middle ends it at `takeOver` (the
// main game's ship sails on a while with some seeds).
std::string play(const TempDir& dir, int takeOver, const std::string& scene = "pellix",
                 std::uint32_t seed = 3) {
    // Scene, frame and seed all go into the file names, so several plays can share one TempDir.
    // play(dir, 600) uses pellix-600-3.txt, pellix-600-3-data and pellix-600-3.out. A repeat of
    // the same three values would land in the earlier run's data folder and upset the count of one
    // record below.
    const std::string name = scene + "-" + std::to_string(takeOver) + "-" + std::to_string(seed);
    writeFile(dir / (name + ".txt"), std::to_string(takeOver) + " down 0 160 100\n");
    const std::string data = dir / (name + "-data");
    bk::testing::Launch launch = bk::testing::hostLaunch(
        {"--headless", "--autoplay", "--seed", std::to_string(seed), "--scene", scene, "--size",
         "320x480", "--frames", scene == "main" ? "4000" : "1200", "--input", dir / (name + ".txt"),
         "--data", data},
        dir / (name + ".out"));
    launch.env["BRAKKEL_DRAW"] = "shots";
    const bk::testing::Ended host = bk::testing::run(launch);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and needs a void function.
    // A failed play therefore goes on and hands back an empty string, which SetUp turns into a
    // stop for the records it shares.
    EXPECT_TRUE(host.ok()) << host << "\n" << readFile(dir / (name + ".out"));
    // A host that recorded nothing may leave no runs folder. Treating that as an empty list lets
    // the count below report it.
    const std::vector<std::string> runs = std::filesystem::is_directory(data + "/runs")
                                              ? bk::testing::listFolder(data + "/runs")
                                              : std::vector<std::string>{};
    EXPECT_EQ(runs.size(), 1u);
    return runs.empty() ? std::string() : readFile(data + "/runs/" + runs.front());
}

// A service on the test's own SQLite file, its address checked.
class ScoreService : public bk::test::ServiceProcess {
public:
    // The database name is fixed per folder, so a second service on the same TempDir opens the
    // rows the first one left. Several tests depend on that. The output file is numbered instead,
    // so a later start gets a log of its own.
    ScoreService(const TempDir& dir, const std::vector<std::string>& extra = {})
        : ServiceProcess(dir / "scores.db", dir.path(),
                         dir / ("service-" + std::to_string(++starts_) + ".out"), extra) {
        EXPECT_EQ(firstLine(), address() + "\n");
    }

private:
    // Static because it is used while the base class is being constructed, before a member of this
    // object would be initialised.
    static inline int starts_ = 0;
};

// A reply's field, null when it has none.
json field(const json& j, const char* key) {
    // Indexing a const json with a missing key is undefined, so the key is checked first. A null
    // from here simply fails the caller's comparison, and a body that did not parse is not an
    // object and also gives null.
    return j.is_object() && j.contains(key) ? j[key] : json();
}

// The body is null when there was no reply, and a discarded json value when the reply was not
// JSON; field() copes with both.
struct Reply {
    int status = 0;  // 0: no reply
    json body;
};

struct Client {
    // The long read timeout leaves room for a submission, whose answer comes after the replay and
    // may wait behind others.
    explicit Client(int port) : http("127.0.0.1", port) {
        http.set_read_timeout(120, 0);
        http.set_connection_timeout(5, 0);
    }

    // Anything but POST and PUT goes out as a GET, and its body is dropped.
    Reply send(const std::string& method, const std::string& path, const std::string& body = {},
               const httplib::Headers& headers = {}) {
        httplib::Result r =
            method == "POST"  ? http.Post(path.c_str(), headers, body, "application/json")
            : method == "PUT" ? http.Put(path.c_str(), headers, body, "application/json")
                              : http.Get(path.c_str(), headers);
        if (!r) return {};
        // Parsing with exceptions off keeps a reply that is not JSON from throwing out of a test
        // or out of a submitting thread.
        return {r->status, json::parse(r->body, nullptr, false)};
    }

    httplib::Client http;
};

struct Player {
    std::string id, secret;
    httplib::Headers auth() const { return {{"X-Player-Id", id}, {"X-Player-Secret", secret}}; }
};

// On failure the player comes back with an empty id and secret, after the failure has been
// recorded. The early return also keeps the const lookups below away from a body that lacks those
// keys.
Player newPlayer(Client& c) {
    const Reply r = c.send("POST", "/v1/players");
    EXPECT_EQ(r.status, 201);
    if (r.status != 201) return {};
    Player p{r.body["id"], r.body["secret"]};
    EXPECT_EQ(p.id.size(), 32u);
    EXPECT_EQ(p.secret.size(), 32u);
    return p;
}

std::string newTicket(Client& c, const Player& p, const std::string& scene = "pellix") {
    const Reply r = c.send("POST", "/v1/tickets", json{{"scene", scene}}.dump(), p.auth());
    EXPECT_EQ(r.status, 201) << r.body;
    return r.status == 201 ? r.body["ticket"].get<std::string>() : std::string();
}

// The record travels as one JSON string. dump() escapes its line breaks and throws on bytes that
// are not UTF-8, so records passed here have to be text.
Reply submit(Client& c, const Player& p, const std::string& ticket, const std::string& record) {
    return c.send("POST", "/v1/runs", json{{"ticket", ticket}, {"record", record}}.dump(),
                  p.auth());
}

// The query is either empty or starts with its own "?". No player headers are sent, so this reads
// the board as an anonymous visitor.
json board(Client& c, const std::string& query) {
    const Reply r = c.send("GET", "/v1/boards/pellix" + query);
    EXPECT_EQ(r.status, 200);
    return r.body;
}

// Sends only the head of a request claiming `length` bytes of body, and reads the reply.
std::string rawHeadOnly(int port, std::size_t length) {
    // A plain socket is used because an HTTP client would send a body to match the length it
    // claims.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        // An empty reply fails the caller's check of the status line, so a failed connection does
        // not pass unnoticed.
        return {};
    }
    const std::string head =
        "POST /v1/runs HTTP/1.1\r\nHost: x\r\nContent-Type: application/json"
        "\r\nContent-Length: " +
        std::to_string(length) + "\r\n\r\n{\"ticket\": \"";
    (void)!::write(fd, head.data(), head.size());
    std::string reply;
    char buffer[4096];
    ssize_t n;
    // Reads until the other end closes or an error occurs, which gathers a reply that arrives in
    // pieces. The helper relies on the service closing the connection after it refuses.
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        reply.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return reply;
}

// Playing a record means running the host, so the three records are made once and shared by all
// the tests, which must leave them unchanged. dir_ belongs to the fixture object, which gtest
// builds anew per test, so each test starts with its own database.
class ScoreServiceEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        records_ = new TempDir;
        record_ = new std::string(play(*records_, 600));
        other_ = new std::string(play(*records_, 500));
        main_ = new std::string(play(*records_, 600, "main"));
    }
    static void TearDownTestSuite() {
        delete record_;
        delete other_;
        delete main_;
        delete records_;
    }
    // An ASSERT here stops the test before it uses a bad record. The two pellix records must
    // differ, or submitting the second on a used ticket would merely repeat the first. The last
    // check ties kHostState to the host: "330e" must appear padded as 0x00000000330e, otherwise
    // tickets made with it would not match the record.
    void SetUp() override {
        ASSERT_FALSE(record_->empty());
        ASSERT_NE(*record_, *other_);
        ASSERT_EQ(fieldOf(*record_, "random"), "0x00000000330e");
    }

    static inline TempDir* records_ = nullptr;
    static inline std::string* record_ = nullptr;
    static inline std::string* other_ = nullptr;
    static inline std::string* main_ = nullptr;
    TempDir dir_;
};

TEST_F(ScoreServiceEndToEnd, ATicketedRunIsReplayedCountedAndOnTheBoard) {
    ScoreService service(dir_, {"--test-ticket-state", kHostState});
    Client c(service.port());
    const Player ann = newPlayer(c);
    // The name is set before the run is submitted, and the board rows below are expected to show
    // it.
    ASSERT_EQ(
        c.send("PUT", "/v1/players/" + ann.id + "/name", R"({"name":"Ann"})", ann.auth()).status,
        200);
    const std::string ticket = newTicket(c, ann);
    const Reply accepted = submit(c, ann, ticket, *record_);
    ASSERT_EQ(accepted.status, 200) << accepted.body << service.log();
    EXPECT_EQ(field(accepted.body, "accepted"), true);
    // The score in the answer must equal the one the host wrote into the record.
    EXPECT_EQ(field(accepted.body, "score"), std::stoi(fieldOf(*record_, "score")));
    // The same submission again is the same answer; another record on the ticket is not taken.
    EXPECT_EQ(submit(c, ann, ticket, *record_).body, accepted.body);
    const Reply reused = submit(c, ann, ticket, *other_);
    EXPECT_EQ(reused.status, 409);
    EXPECT_EQ(field(reused.body, "reason"), "ticket");

    // A run accepted a moment ago belongs to both periods, so the same single row is expected from
    // each.
    for (const char* period : {"all", "week"}) {
        const json b = board(c, std::string("?period=") + period + "&player=" + ann.id + "&n=10");
        ASSERT_EQ(b["top"].size(), 1u) << b;
        EXPECT_EQ(b["top"][0]["name"], "Ann");
        EXPECT_EQ(b["top"][0]["score"], field(accepted.body, "score"));
        EXPECT_EQ(b["top"][0]["rank"], 1);
        EXPECT_EQ(b["mine"]["player"], ann.id);
        EXPECT_EQ(b["around"].size(), 1u);
    }
    // Pellix rows carry no ship key at all, unlike the main-game rows checked below.
    EXPECT_TRUE(board(c, "?player=" + ann.id)["top"][0].count("ship") == 0);

    // A main-game run played from its ticket's seed counts too; its rows show the ship it
    // sailed. One seeded otherwise is not the ticket's run.
    const Reply mainTicket = c.send("POST", "/v1/tickets", R"({"scene":"main"})", ann.auth());
    ASSERT_EQ(mainTicket.status, 201) << mainTicket.body;
    const std::uint32_t seed = mainTicket.body["seed"].get<std::uint32_t>();
    // This record can't be prepared with the shared ones, because its seed is known only once the
    // ticket has been issued.
    const std::string mainRecord = play(dir_, 600, "main", seed);
    ASSERT_EQ(fieldOf(mainRecord, "scene"), "main");
    // main_ was played with seed 3. Had the ticket drawn 3 as well, main_ would match it and the
    // refusal below would prove nothing.
    ASSERT_NE(seed, 3u);
    const Reply otherSeed = submit(c, ann, mainTicket.body["ticket"], *main_);
    EXPECT_EQ(otherSeed.status, 403) << otherSeed.body;
    EXPECT_EQ(field(otherSeed.body, "reason"), "ticket");
    // The same ticket is used again on purpose: a refused record must not use it up.
    const Reply mainRun = submit(c, ann, mainTicket.body["ticket"], mainRecord);
    ASSERT_EQ(mainRun.status, 200) << mainRun.body;
    const Reply mainBoard = c.send("GET", "/v1/boards/main");
    ASSERT_EQ(mainBoard.status, 200);
    ASSERT_EQ(mainBoard.body["top"].size(), 1u) << mainBoard.body;
    EXPECT_EQ(mainBoard.body["top"][0]["ship"], 0);
    EXPECT_EQ(mainBoard.body["top"][0]["score"], std::stoi(fieldOf(mainRecord, "score")));
}

TEST_F(ScoreServiceEndToEnd, RefusedRunsSayWhyAndStoreNothing) {
    const std::string score = fieldOf(*record_, "score");
    // The search includes the line break so that it matches at the start of a line and "10 down"
    // is not taken for "0 down". The substr below then cuts out that one line without its breaks:
    // in "\n0 down 1 2 3\n" the next break is at 13, so 12 characters are taken from position 1.
    const std::string firstTouch = record_->substr(record_->find("\n0 down "));
    const std::string movedTouch = replacedLine(
        *record_, firstTouch.substr(1, firstTouch.find('\n', 1) - 1), "0 down 200 60 40");
    {
        // The block ends this service before the second one opens the same database.
        ScoreService service(dir_, {"--test-ticket-state", kHostState});
        Client c(service.port());
        const Player ann = newPlayer(c), bob = newPlayer(c);
        const std::string bobs = newTicket(c, bob);
        struct Case {
            std::string what, ticket, body;
            int status;
            std::string reason;
        };
        // An empty ticket in the body marks a place to be filled from the case's own ticket in the
        // loop below.
        const auto body = [](const std::string& ticket, const std::string& record) {
            return json{{"ticket", ticket}, {"record", record}}.dump();
        };
        // Cases about the record get a fresh ticket, so a used ticket cannot be the cause of the
        // refusal. The forged score is just one higher than the real one, which shows that the
        // comparison is exact.
        const std::vector<Case> cases = {
            {"forged score", newTicket(c, ann),
             body("", replacedLine(*record_, "score ",
                                   "score " + std::to_string(std::stoi(score) + 1))),
             422, "score-differs"},
            {"one touch changed", newTicket(c, ann), body("", movedTouch), 422, "score-differs"},
            {"another's ticket", bobs, body(bobs, *record_), 403, "ticket"},
            {"no ticket", "", body("", *record_), 403, "ticket"},
            {"another build", newTicket(c, ann),
             body("", replacedLine(*record_, "build ", "build " + std::string(64, '0'))), 422,
             "another-build"},
            {"past two hours", newTicket(c, ann),
             body("", replacedLine(*record_, "end ", "end 432000")), 422, "too-long"},
            {"damaged", newTicket(c, ann), body("", record_->substr(0, record_->size() - 1)), 422,
             "damaged"},
            {"malformed JSON", newTicket(c, ann), "{\"ticket\": ", 400, "malformed"},
        };
        for (const Case& k : cases) {
            std::string text = k.body;
            json j = json::parse(text, nullptr, false);
            // The malformed case fails to parse and must go out as it stands; the discarded check
            // comes first because indexing such a value throws. A body that already names a
            // ticket, as with bob's, is left alone, and "no ticket" stays empty.
            if (!j.is_discarded() && j["ticket"] == "") {
                j["ticket"] = k.ticket;
                text = j.dump();
            }
            const Reply r = c.send("POST", "/v1/runs", text, ann.auth());
            EXPECT_EQ(r.status, k.status) << k.what << ": " << r.body;
            // A missing field would be null, which is not equal to false, so the refusal has to be
            // stated outright.
            EXPECT_EQ(field(r.body, "accepted"), false) << k.what;
            EXPECT_EQ(field(r.body, "reason"), k.reason) << k.what << ": " << r.body;
        }
        // A body past the limit is refused from its head, before it is sent.
        const std::string huge = rawHeadOnly(service.port(), 100u * 1024 * 1024);
        // rfind with position 0 matches at the very start or not at all, so this tests for a
        // prefix.
        EXPECT_EQ(huge.rfind("HTTP/1.1 413", 0), 0u) << huge;
        EXPECT_EQ(board(c, "")["top"].size(), 0u);
        // A record that is not from the ticket's state is refused too.
    }
    // Without the test flag, tickets do not carry the state the record was played from, so even
    // the untouched record is refused.
    ScoreService plain(dir_);
    Client c(plain.port());
    const Player cy = newPlayer(c);
    const Reply wrongState = submit(c, cy, newTicket(c, cy), *record_);
    EXPECT_EQ(wrongState.status, 403) << wrongState.body;
    EXPECT_EQ(field(wrongState.body, "reason"), "ticket");
    EXPECT_EQ(board(c, "")["top"].size(), 0u);
}

// A ticket life of 0 means the ticket has run out by the time it is submitted. The reason "ticket"
// is shared with other refusals, so the detail text is what shows that expiry was the cause.
TEST_F(ScoreServiceEndToEnd, AnExpiredTicketIsRefused) {
    ScoreService service(dir_, {"--test-ticket-state", kHostState, "--ticket-life", "0"});
    Client c(service.port());
    const Player ann = newPlayer(c);
    const Reply r = submit(c, ann, newTicket(c, ann), *record_);
    EXPECT_EQ(r.status, 403) << r.body;
    EXPECT_EQ(field(r.body, "reason"), "ticket");
    EXPECT_EQ(field(r.body, "detail"), "the ticket expired");
    EXPECT_EQ(board(c, "")["top"].size(), 0u);
}

// A player past their burst of tickets and submissions is turned away until the bucket refills.
TEST_F(ScoreServiceEndToEnd, TooManyFromOnePlayerIsRefused) {
    // With a burst of 3, ann spends two on tickets and one on the first submission, so her fourth
    // request is refused. The refill has to stay slower than these steps, or the fourth would
    // pass.
    ScoreService service(
        dir_, {"--test-ticket-state", kHostState, "--player-burst", "3", "--player-rate", "1"});
    Client c(service.port());
    const Player ann = newPlayer(c), bob = newPlayer(c);
    const std::string first = newTicket(c, ann), second = newTicket(c, ann);
    ASSERT_EQ(submit(c, ann, first, *record_).status, 200);
    const Reply refused = submit(c, ann, second, *record_);
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(field(refused.body, "reason"), "too-many");
    // Tickets draw on the same bucket as submissions, so this is refused too. The ticket reply
    // names its cause under "error", while a run's reply uses "reason".
    const Reply ticketRefused =
        c.send("POST", "/v1/tickets", json{{"scene", "pellix"}}.dump(), ann.auth());
    EXPECT_EQ(ticketRefused.status, 429);
    EXPECT_EQ(field(ticketRefused.body, "error"), "too-many");
    EXPECT_EQ(submit(c, ann, first, *record_).status, 200);  // the answer again costs nothing
    EXPECT_EQ(submit(c, bob, newTicket(c, bob), *record_).status, 200);  // bob's own bucket
    EXPECT_EQ(board(c, "")["top"].size(), 2u);
}

TEST_F(ScoreServiceEndToEnd, NamesAreLettersDigitsAndSpacesSetOnceAndStoredAsText) {
    ScoreService service(dir_, {"--test-ticket-state", kHostState});
    Client c(service.port());
    // dump() escapes control characters, so a bad name arrives as valid JSON and is refused for
    // the name itself, not as malformed input.
    const auto setName = [&](const Player& p, const std::string& name) {
        return c.send("PUT", "/v1/players/" + p.id + "/name", json{{"name", name}}.dump(),
                      p.auth());
    };
    const Player ann = newPlayer(c);
    // In turn: a tab, a line break, a terminal escape, too many letters, nothing at all,
    // punctuation, and spaces alone.
    for (const std::string& bad :
         {std::string("An\tn"), std::string("Ann\n"), std::string("A\x1b[31m"),
          std::string(1000, 'a'), std::string(), std::string("Ann;"), std::string("   ")}) {
        const Reply r = setName(ann, bad);
        EXPECT_EQ(r.status, 400) << bad;
        EXPECT_EQ(field(r.body, "error"), "bad-name") << bad;
    }
    // Another's secret does not set it.
    const Player bob = newPlayer(c);
    // The path names ann but the headers are bob's. Neither this nor the refused names may use up
    // ann's one chance, since her name is still set successfully below.
    EXPECT_EQ(
        c.send("PUT", "/v1/players/" + ann.id + "/name", R"({"name":"Bob"})", bob.auth()).status,
        401);

    // Only letters and spaces, so it passes the name rule and reaches the database. If it were run
    // as SQL, the submission and the board read below would have no table to work with.
    const std::string sql = "DROP TABLE runs";
    ASSERT_EQ(setName(ann, sql).status, 200);
    EXPECT_EQ(setName(ann, "Ann").status, 409);
    ASSERT_EQ(setName(bob, "Zoë 李 Ольга 42").status, 200);
    ASSERT_EQ(submit(c, ann, newTicket(c, ann), *record_).status, 200) << service.log();
    const json b = board(c, "");
    ASSERT_EQ(b["top"].size(), 1u);
    EXPECT_EQ(b["top"][0]["name"], sql);
}

// The verifier runs in a folder of its own holding only the record, with none of the service's
// environment, under CPU and memory limits, and is killed at the time limit.
TEST_F(ScoreServiceEndToEnd, TheReplayRunsConfined) {
    const std::string seen = dir_ / "seen.txt";
    // This script takes the verifier's place and writes down what it can see. cat returns when its
    // input ends, so an input left open would hold the script until the time limit. Exit code 0
    // makes the service count the run, although nothing was replayed.
    writeFile(dir_ / "look",
              "#!/bin/sh\n{ pwd; ls -A; env; echo cpu $(ulimit -t); echo as $(ulimit -v); "
              "cat > /dev/null && echo stdin-empty; } > " +
                  seen + "\nexit 0\n");
    // exec turns the shell into the sleep itself, so a kill of that process leaves no child
    // running.
    writeFile(dir_ / "hang", "#!/bin/sh\nexec sleep 30\n");
    std::filesystem::permissions(dir_ / "look", std::filesystem::perms::owner_all);
    std::filesystem::permissions(dir_ / "hang", std::filesystem::perms::owner_all);
    ::setenv("BK_SCORES_TEST_MARK", "leaked", 1);
    {
        // The limits are given unusual values so that finding them in the output shows they came
        // from these flags.
        ScoreService service(dir_, {"--test-ticket-state", kHostState, "--verifier", dir_ / "look",
                                    "--replay-cpu", "7", "--replay-memory", "3000"});
        Client c(service.port());
        const Player ann = newPlayer(c);
        EXPECT_EQ(submit(c, ann, newTicket(c, ann), *record_).status, 200) << service.log();
    }
    ::unsetenv("BK_SCORES_TEST_MARK");
    const std::string text = readFile(seen);
    // pwd ran first, so the first line is the folder the replay ran in.
    const std::string folder = text.substr(0, text.find('\n'));
    EXPECT_EQ(folder.rfind(dir_ / "replay-", 0), 0u) << text;
    EXPECT_NE(text.find("\nrecord.txt\nverify.out\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("BK_SCORES_TEST_MARK"), std::string::npos) << text;
    EXPECT_NE(text.find("\nHOME=" + folder + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\ncpu 7\n"), std::string::npos) << text;
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer reserves a huge range of addresses at start, which a limit on address space
    // would forbid, so no such limit is expected in that build.
    EXPECT_NE(text.find("\nas unlimited\n"), std::string::npos) << text;
#else
    // ulimit -v reports units of 1024 bytes, so 3000 megabytes show up as 3072000.
    EXPECT_NE(text.find("\nas " + std::to_string(3000 * 1024) + "\n"), std::string::npos) << text;
#endif
    EXPECT_NE(text.find("stdin-empty"), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(folder)) << "left behind";

    // Past the wall-clock limit (asleep) or its CPU seconds (spinning): too long, not counted.
    writeFile(dir_ / "spin", "#!/bin/sh\nwhile :; do :; done\n");
    std::filesystem::permissions(dir_ / "spin", std::filesystem::perms::owner_all);
    const std::pair<const char*, const char*> limits[] = {{"hang", "--replay-timeout"},
                                                          {"spin", "--replay-cpu"}};
    // The first letter picks the value that goes with the limit: 300 for hang's wall clock and 1
    // for spin's CPU seconds. The sleeping script uses almost no CPU time, so just the wall clock
    // can stop it.
    for (const auto& [program, limit] : limits) {
        ScoreService service(dir_, {"--test-ticket-state", kHostState, "--verifier", dir_ / program,
                                    limit, program[0] == 'h' ? "300" : "1"});
        Client c(service.port());
        const Player bob = newPlayer(c);
        const auto start = std::chrono::steady_clock::now();
        const Reply r = submit(c, bob, newTicket(c, bob), *record_);
        // The bound is below the 30 seconds hang would sleep, so a service that merely waited for
        // the script to finish would fail here.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << program;
        EXPECT_EQ(r.status, 422) << program << r.body;
        EXPECT_EQ(field(r.body, "reason"), "too-long") << program;
        EXPECT_EQ(board(c, "")["top"].size(), 1u);  // ann's, from the first service
    }
}

// CORS answers the given origins only.
TEST_F(ScoreServiceEndToEnd, CrossOriginOnlyForTheGivenOrigins) {
    ScoreService service(dir_, {"--origin", "https://play.example"});
    Client c(service.port());
    for (const auto& [origin, allowed] :
         {std::pair<std::string, bool>{"https://play.example", true},
          {"https://evil.example", false}}) {
        // The http member is used directly because Client::send passes on just the status and the
        // body, and these checks need the headers.
        const auto preflight = c.http.Options(
            "/v1/runs", {{"Origin", origin}, {"Access-Control-Request-Method", "POST"}});
        ASSERT_TRUE(preflight);
        EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Origin"),
                  allowed ? origin : "");
        // Once: a browser refuses a preflight that names the origin twice.
        EXPECT_EQ(preflight->get_header_value_count("Access-Control-Allow-Origin"),
                  allowed ? 1u : 0u);
        const auto get = c.http.Get("/v1/boards/pellix", {{"Origin", origin}});
        ASSERT_TRUE(get);
        // The other origin is still served. CORS works by leaving out the headers, and it is the
        // browser that then keeps the reply from the page.
        EXPECT_EQ(get->status, 200);
        EXPECT_EQ(get->get_header_value("Access-Control-Allow-Origin"), allowed ? origin : "");
        // A page's script can read Retry-After across origins only if it is listed here.
        EXPECT_EQ(get->get_header_value("Access-Control-Expose-Headers"),
                  allowed ? "Retry-After" : "");
    }
}

// Every run the service said it accepted is there after it is killed mid-submissions.
TEST_F(ScoreServiceEndToEnd, AKillNineLosesNoAcceptedRun) {
    std::vector<std::string> accepted;
    std::mutex mutex;
    {
        // Two workers for twelve submissions keep a queue, so the kill is likely to arrive while
        // runs are still waiting or being replayed.
        ScoreService service(dir_, {"--test-ticket-state", kHostState, "--workers", "2"});
        std::vector<std::pair<Player, std::string>> runs;
        {
            Client c(service.port());
            // A separate player for each run lets the board be searched by player id afterwards.
            for (int i = 0; i < 12; ++i) {
                const Player p = newPlayer(c);
                runs.emplace_back(p, newTicket(c, p));
            }
        }
        std::vector<std::thread> threads;
        for (const auto& [player, ticket] : runs) {
            // The pair's parts are copied under new names, because a lambda could not capture
            // structured bindings before C++20.
            threads.emplace_back([&, p = player, t = ticket] {
                Client c(service.port());
                // A connection cut by the kill gives status 0 and is not noted, so the list holds
                // just the runs whose acceptance reached the client.
                if (submit(c, p, t, *record_).status == 200) {
                    std::lock_guard lock(mutex);
                    accepted.push_back(p.id);
                }
            });
        }
        service.process().waitUntil(
            [&] {
                std::lock_guard lock(mutex);
                return accepted.size() >= 3;
            },
            std::chrono::seconds(120));
        // SIGKILL can't be caught, so the service gets no chance to write anything out on the way
        // down. What survives had to be in the file already.
        service.process().kill(SIGKILL);
        // The threads use the service, so they are joined before it goes out of scope. After this,
        // accepted can be read without the lock.
        for (std::thread& t : threads) t.join();
    }
    // The result of waitUntil is not looked at, so this is where too few accepted runs would show.
    ASSERT_GE(accepted.size(), 3u);
    ScoreService again(dir_);
    Client c(again.port());
    std::set<std::string> kept;
    // 100 is more than the twelve runs, so the page size cannot hide a row.
    const json after = board(c, "?n=100");
    for (const json& row : after["top"]) kept.insert(row["player"].get<std::string>());
    // The check goes one way: a run may have been stored whose answer was lost in the kill, so
    // extra rows are not an error.
    for (const std::string& id : accepted) EXPECT_EQ(kept.count(id), 1u) << id << after;
}

}  // namespace
