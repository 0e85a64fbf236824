// The score client's transport loaded after the first frame: what was sent before then goes out
// in its order once it opens, and with no transport to load every request is answered as
// unreachable (so its run stays in the outbox), never dropped.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LateScoreTransport.h"
#include "support/files_test_util.h"

namespace bk::host {
namespace {

// Kept outside the transport because the LateScoreTransport owns and destroys that; each test
// reads the paths here after the transport was handed over.
struct Sent {
    std::vector<std::string> paths;
    std::vector<ScoreTransport::Done> pending;
};

// Holds a reference, so the Sent must outlive it: the test declares Sent before the
// LateScoreTransport that owns this object.
class RecordingTransport : public ScoreTransport {
public:
    explicit RecordingTransport(Sent& sent) : sent_(sent) {}
    void send(const std::string& service, ScoreRequest request, Done done) override {
        sent_.paths.push_back(service + request.path);
        sent_.pending.push_back(std::move(done));
    }
    // Callbacks are held back until here, which lets a test tell "sent" from "answered". Clearing
    // the list keeps a second pump from answering the same request twice. A callback must not send
    // from inside the loop, since growing the vector would invalidate it.
    void pump() override {
        for (Done& done : sent_.pending) done(ScoreAnswer{200, "{}", "", -1});
        sent_.pending.clear();
    }

private:
    Sent& sent_;
};

ScoreRequest get(const std::string& path) {
    ScoreRequest request;
    request.method = "GET";
    request.path = path;
    return request;
}

TEST(LateScoreTransport, RequestsWaitForTheOpeningAndThenGoOutInTheirOrder) {
    Sent sent;
    int loads = 0;
    // The loader counts its calls, so the test can see both that pump does not trigger it and that
    // a repeated open does not run it again.
    LateScoreTransport late([&](std::string&) {
        ++loads;
        return std::make_unique<RecordingTransport>(sent);
    });
    std::vector<int> answered;
    late.send("http://s/", get("v1/players"),
              [&](const ScoreAnswer& a) { answered.push_back(a.status); });
    late.send("http://s/", get("v1/tickets"),
              [&](const ScoreAnswer& a) { answered.push_back(a.status); });
    late.pump();
    EXPECT_EQ(loads, 0) << "nothing is loaded before the first frame";
    EXPECT_TRUE(answered.empty());

    late.open();
    // A second open must neither load again nor resend the queue: loads stays 1 and the two paths
    // appear once each.
    late.open();
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(sent.paths, (std::vector<std::string>{"http://s/v1/players", "http://s/v1/tickets"}));
    late.send("http://s/", get("v1/boards/main"),
              [&](const ScoreAnswer& a) { answered.push_back(a.status); });
    EXPECT_EQ(sent.paths.size(), 3u) << "straight through once open";
    late.pump();
    EXPECT_EQ(answered, (std::vector<int>{200, 200, 200}));
}

TEST(LateScoreTransport, WithNoTransportEveryRequestIsAnsweredAsUnreachable) {
    bk::testing::LogCapture log;
    // A null transport means failure, and the text put in why becomes the error of each answer
    // below.
    LateScoreTransport late([](std::string& why) {
        why = "brakkel-http.so is not beside /opt/game/";
        return nullptr;
    });
    std::vector<ScoreAnswer> answers;
    auto keep = [&](const ScoreAnswer& a) { answers.push_back(a); };
    // One request is queued before the failed open and one comes after it, since the two reach
    // their answer by different ways.
    late.send("http://s/", get("v1/tickets"), keep);
    late.open();
    late.send("http://s/", get("v1/runs"), keep);
    EXPECT_TRUE(answers.empty()) << "answers come in pump, on the game's thread";
    late.pump();
    ASSERT_EQ(answers.size(), 2u);
    for (const ScoreAnswer& a : answers) {
        EXPECT_EQ(a.status, 0);
        EXPECT_EQ(a.error, "brakkel-http.so is not beside /opt/game/");
    }
    // Two requests failed but one line is logged: the reason is told once, not per request.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("no way to the service (brakkel-http.so is not beside"),
              std::string::npos)
        << log.lines()[0];
}

}  // namespace
}  // namespace bk::host
