// Run records in process: the strict reader and the writer, the recorder's steps and what it
// leaves out, and the store's keeping in runs/.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BuildIdentity.h"
#include "RunRecord.h"
#include "RunRecorder.h"
#include "RunStore.h"
#include "bk/Director.h"
#include "bk/Rand48.h"
#include "bk/Scene.h"
#include "bk/Settings.h"
#include "support/files_test_util.h"

namespace {

using bk::host::RunEvent;
using bk::host::RunRecord;
using bk::testing::LogCapture;
using bk::testing::TempDir;

// A record with three settings and six events, so its written form is 4 + 3 + 5 + 6 = 18 lines.
// The refusal cases below name those line numbers, so adding or removing a setting or event here
// shifts them.
RunRecord sample() {
    RunRecord r;
    r.build = bk::host::buildIdentity();
    r.scene = "main";
    r.random = 0x123456789abcull;
    // The last member marks a true-or-false setting: sU:2 holds 1 here but its line must not read
    // "1", as a case below shows.
    r.settings = {{"sIndex", 2, false}, {"sU:2", 1, true}, {"out", -7, false}};
    r.layoutHeight = 569;
    r.firstStepStill = true;
    r.score = 1234;
    r.endStep = 700;
    // Steps never fall and the last event sits on the end step, 700, which is still allowed.
    // Values such as 0.1f, 1.0f / 3 and -3.25e-7f have no short exact decimal form, so the round
    // trip shows that no bits are lost in writing.
    r.events = {{0, RunEvent::Kind::Down, 200, 160.0f, 240.0f},
                {3, RunEvent::Kind::Move, 200, 0.1f, -3.25e-7f},
                {3, RunEvent::Kind::Up, 200, 1e30f, 17.0f},
                {300, RunEvent::Kind::Background},
                {360, RunEvent::Kind::Foreground},
                {700, RunEvent::Kind::Cancel, 7, 1.0f / 3, 2.0f / 3}};
    return r;
}

// `text` with its line `line` (from 1) replaced, or removed when `with` is null.
std::string withLine(const std::string& text, int line, const char* with) {
    std::string out;
    std::size_t at = 0;
    for (int n = 1; at < text.size(); ++n) {
        // The text must end with a newline. Without one, end would be npos and at = end + 1 would
        // wrap to 0, starting the loop over.
        const std::size_t end = text.find('\n', at);
        if (n != line) {
            out += text.substr(at, end - at + 1);
        } else if (with) {
            out += std::string(with) + "\n";
        }
        at = end + 1;
    }
    return out;
}

TEST(RunRecord, WritesAndReadsBackTheSameRecord) {
    const RunRecord r = sample();
    const std::string text = bk::host::formatRunRecord(r);
    const auto read = bk::host::parseRunRecord(text, "r.txt");
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.record, r);
    // Writing the read record again must give the same bytes, which also covers anything the
    // equality above might not compare.
    EXPECT_EQ(bk::host::formatRunRecord(read.record), text);
    EXPECT_EQ(text.substr(0, text.find('\n')), "brakkel-run 1");
}

TEST(RunRecord, ReaderRefusesWhatIsNotExactlyARecord) {
    const std::string good = bk::host::formatRunRecord(sample());
    // Lines: 1 format, 2 build, 3 scene, 4 random, 5-7 settings, 8 layout, 9 first-step,
    // 10 score, 11 end, 12 events, 13-18 the events.
    struct Case {
        std::string text;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"", "r.txt:1: empty"},
        {withLine(good, 1, "brakkel-run 2"), "r.txt:1: version '2'"},
        {withLine(good, 1, "touch-script 1"), "r.txt:1: not a run record"},
        {withLine(good, 3, "scene tundrel"), "r.txt:3: scene 'tundrel' has no run records"},
        {withLine(good, 3, "scene  main"), "r.txt:3: not a line of a run record"},
        {withLine(good, 4, "random 0x1000000000000"), "r.txt:4: bad random state"},
        {withLine(good, 5, "setting bKey 9000"), "r.txt:5: setting 'bKey' is not one"},
        {withLine(good, 6, "setting sU:2 1"), "r.txt:6: bad value '1' of sU:2 (true or false)"},
        {withLine(good, 7, "setting sIndex 3"), "r.txt:7: setting 'sIndex' twice"},
        {withLine(good, 8, "layout 320 400"), "r.txt:8: bad layout"},
        {withLine(good, 8, nullptr), "r.txt:8: expected 'setting' or 'layout'"},
        {withLine(good, 9, "first-step 0"), "r.txt:9: bad first-step"},
        {withLine(good, 10, "score -1"), "r.txt:10: bad score"},
        {withLine(good, 10, "score 012"), "r.txt:10: bad score"},
        {withLine(good, 11, "end 432000"), "r.txt:11: ends at step 432000, past two hours"},
        {withLine(good, 12, "events 7"), "r.txt:18: cut short: 6 of 7 events"},
        {withLine(good, 12, "events 5"), "r.txt:18: unexpected '700 cancel"},
        {withLine(good, 14, "3 move 200 nan 0"), "r.txt:14: bad coordinate 'nan'"},
        {withLine(good, 14, "3 move 200 inf 0"), "r.txt:14: bad coordinate 'inf'"},
        {withLine(good, 14, "1e40 move 200 1 0"), "r.txt:14: bad step"},
        {withLine(good, 14, "3 move 200 1e40 0"), "r.txt:14: bad coordinate '1e40'"},
        {withLine(good, 16, "2 background"), "r.txt:16: step 2 comes after step 3"},
        {withLine(good, 18, "701 cancel 7 1 2"), "r.txt:18: event at step 701 after the end"},
        {withLine(good, 18, "700 quit"), "r.txt:18: unknown event 'quit'"},
        {withLine(good, 16, "300 background 1"), "r.txt:16: background takes nothing"},
        {good.substr(0, good.size() - 1), "r.txt: cut short"},
        {good + "\n", "r.txt:19: unexpected ''"},
        {good + "# a comment\n", "r.txt:19: unexpected"},
        {std::string(bk::host::kMaxRunRecordBytes + 1, 'x'), "r.txt: larger than 16 MiB"},
    };
    for (const Case& c : cases) {
        const auto read = bk::host::parseRunRecord(c.text, "r.txt");
        EXPECT_FALSE(read.ok()) << c.says;
        // The wanted text must start the message, so a case may stop early, as the one ending in
        // an open quote does.
        EXPECT_EQ(read.error.find(c.says), 0u) << read.error << "\n  wanted: " << c.says;
        // The message stays on one line even where the input it quotes holds a newline.
        EXPECT_EQ(read.error.find('\n'), std::string::npos) << read.error;
        // A damaged record must not pass for a sound one from another build.
        EXPECT_FALSE(read.otherBuild) << c.says;
    }
}

TEST(RunRecord, AnotherBuildIsSaidAsSuchAndTakenOnlyWhenNamed) {
    RunRecord r = sample();
    // Well formed, 64 hex digits, but not this build's identity, so the comparison of builds is
    // what refuses it.
    r.build = std::string(64, 'a');
    const std::string text = bk::host::formatRunRecord(r);
    const auto read = bk::host::parseRunRecord(text, "r.txt");
    EXPECT_TRUE(read.otherBuild);
    EXPECT_EQ(read.error.find("r.txt:2: played on another build (aaaaaaaaaaaa..."), 0u)
        << read.error;
    EXPECT_TRUE(bk::host::parseRunRecord(text, "r.txt", {r.build}).ok());
    EXPECT_TRUE(bk::host::parseRunRecord(text, "r.txt", {bk::host::kAnyBuild}).ok());
    // A malformed build line gets its own error, not the one for another build.
    const auto bad = bk::host::parseRunRecord(withLine(text, 2, "build AAAA"), "r.txt");
    EXPECT_EQ(bad.error.find("r.txt:2: bad build"), 0u) << bad.error;
}

// --- the recorder ----------------------------------------------------------------------------

class RunRecorderTest : public ::testing::Test {
protected:
    // The reset comes first because the listener, frame size and scene belong to the instance it
    // leaves behind. A 640 x 1138 frame laid out 320 wide is 1138 * 320 / 640 = 569 high, the
    // layout height expected below.
    void SetUp() override {
        bk::Director::resetInstance();
        director().runs().setListener(&recorder);
        director().setFrameSize({640, 1138});
        director().runWithScene(bk::Scene::create());
    }
    // Runs before the fixture's members are destroyed, so the director lets go of its listener
    // while the recorder still exists.
    void TearDown() override { bk::Director::resetInstance(); }
    static bk::Director& director() { return bk::Director::getInstance(); }
    void step() { director().mainLoop(1.0f / 60); }
    // Gives the same touch to the recorder and to the director, as neither call here passes it to
    // the other. The x value tells the taps apart in the kept record.
    void tap(float x) {
        recorder.touch(bk::TouchPhase::Began, 1, {x, 10});
        director().queueTouch(bk::TouchPhase::Began, 1, {x, 10});
    }

    // Declared before the recorder, so it is destroyed after the recorder whose callback fills it.
    std::vector<RunRecord> kept;
    bk::host::RunRecorder recorder{[this](RunRecord r) { kept.push_back(std::move(r)); }};
};

TEST_F(RunRecorderTest, StepsCountFromTheSceneAndTheEndIsTheStepItCameIn) {
    director().settings().setInt("sIndex", 1);
    director().settings().setInt("bKey", 500);  // not one that changes play
    bk::sharedGameRandom().seed48(99);
    step();  // before the scene: not counted
    director().runs().sceneStarts("pellix");
    // Read at the moment the scene starts. The draw on the next line moves the generator on, so a
    // recorder that took the state any later would fail the comparison.
    const std::uint64_t state = bk::sharedGameRandom().state();
    bk::sharedGameRandom().next();
    tap(1);  // before its first update: step 0
    step();
    step();
    tap(2);  // step 2
    recorder.lifecycle(true);
    step();
    director().runs().runEnded("main", 5);  // another scene's end is not this run's
    EXPECT_TRUE(kept.empty());
    director().runs().runEnded("pellix", 77);  // between updates: after step 2
    ASSERT_EQ(kept.size(), 1u);
    const RunRecord& r = kept[0];
    EXPECT_EQ(r.scene, "pellix");
    EXPECT_EQ(r.random, state);
    EXPECT_EQ(r.layoutHeight, 569);
    EXPECT_EQ(r.score, 77);
    // Three updates have run since the scene started, numbered 0, 1 and 2; the end belongs to the
    // last one done. The second tap came after two updates and so carries the number of the third,
    // also 2.
    EXPECT_EQ(r.endStep, 2);
    ASSERT_EQ(r.events.size(), 3u);
    EXPECT_EQ(r.events[0].step, 0);
    EXPECT_EQ(r.events[1].step, 2);
    EXPECT_EQ(r.events[2].kind, RunEvent::Kind::Background);
    // sIndex is kept and bKey left out; the reader would refuse a record that names bKey.
    ASSERT_EQ(r.settings.size(), 1u);
    EXPECT_EQ(r.settings[0], (bk::host::RunSetting{"sIndex", 1, false}));
    // What the recorder makes must pass the strict reader too.
    EXPECT_TRUE(bk::host::parseRunRecord(bk::host::formatRunRecord(r), "r").ok());
}

TEST_F(RunRecorderTest, TouchesDroppedDuringAFadeAreNotKept) {
    director().runs().sceneStarts("drimble");
    // Half a second is about 30 updates of 1/60 s, so the loop's limit of 40 lets the fade finish
    // but cannot hang if it never does.
    director().replaceSceneWithFade(bk::Scene::create(), 0.5f);
    step();  // the fade starts at the end of this update
    ASSERT_TRUE(director().isInTransition());
    tap(1);
    for (int i = 0; i < 40 && director().isInTransition(); ++i) step();
    tap(2);
    step();
    director().runs().runEnded("drimble", 3);
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_EQ(kept[0].events.size(), 1u);
    // The tap at x = 1 fell within the fade and is gone; the one at x = 2 came after it.
    EXPECT_EQ(kept[0].events[0].x, 2.0f);
}

TEST_F(RunRecorderTest, ARunLeftForAnotherSceneOrNeverScoredIsNoRecord) {
    director().runs().sceneStarts("main");
    // Starting another scene drops main's unfinished run, so main's end on the next line finds
    // nothing to close. Tundrel is a scene the reader accepts no records of, and its end keeps
    // nothing either.
    director().runs().sceneStarts("shipyard");
    director().runs().runEnded("main", 10);
    director().runs().sceneStarts("tundrel");
    director().runs().runEnded("tundrel", 10);
    EXPECT_TRUE(kept.empty());
    EXPECT_FALSE(recorder.recording());
}

// --- the store -------------------------------------------------------------------------------

RunRecord scored(const std::string& scene, int score, std::size_t moves = 0) {
    RunRecord r = sample();
    r.scene = scene;
    r.score = score;
    r.events.clear();
    for (std::size_t i = 0; i < moves; ++i)
        r.events.push_back({0, RunEvent::Kind::Move, 1, 100.5f, 200.25f});
    return r;
}

// Scores in the order of the store's entries, oldest first, so the tests check order as well as
// content.
std::vector<int> scoresIn(const bk::host::RunStore& store) {
    std::vector<int> out;
    for (const auto& e : store.entries()) out.push_back(e.score);
    return out;
}

TEST(RunStore, KeepsTheLastRunsAndEachScenesBest) {
    TempDir dir;
    // Room for four runs, with a size limit of 1 MiB that these small records do not reach.
    bk::host::RunStore store(dir.path(), {4, 1 << 20});
    LogCapture log;
    store.keep(scored("main", 900));
    store.keep(scored("pellix", 50));
    // Odd scores go to main and even ones to drimble. Main's 1 and drimble's 2 are neither a best
    // nor among the last four, so they go; eight records were kept in all, hence the number 8 in
    // the log line below.
    for (int i = 1; i <= 6; ++i) store.keep(scored(i % 2 ? "main" : "drimble", i));
    // The bests (main 900, pellix 50, drimble 6 among the last) and the last four.
    EXPECT_EQ(scoresIn(store), (std::vector<int>{900, 50, 3, 4, 5, 6}));
    EXPECT_NE(
        std::find(log.lines().begin(), log.lines().end(),
                  "runs: kept " + dir.path() + "/runs/run-000008.txt (drimble, score 6, end 700)"),
        log.lines().end());
    const auto entries = store.entries();
    EXPECT_EQ(entries.back().name, "run-000008.txt");
}

TEST(RunStore, StaysUnderItsSizeWithTheBestsKept) {
    TempDir dir;
    const std::size_t one = bk::host::formatRunRecord(scored("main", 1, 400)).size();
    // Room for three and a half records, so three fit and the half absorbs the extra digits of a
    // longer score. The best, 1000, takes one place and the newest two, 4 and 5, the others; the
    // limit of 20 runs plays no part.
    bk::host::RunStore store(dir.path(), {20, 3 * one + one / 2});
    store.keep(scored("main", 1000, 400));
    for (int i = 1; i <= 5; ++i) store.keep(scored("main", i, 400));
    EXPECT_EQ(scoresIn(store), (std::vector<int>{1000, 4, 5}));
    std::size_t total = 0;
    for (const auto& e : store.entries()) total += e.bytes;
    EXPECT_LE(total, 3 * one + one / 2);
}

TEST(RunStore, SkipsWhatIsNotARecordAndLeavesItThere) {
    TempDir dir;
    bk::host::RunStore store(dir.path(), {2, 1 << 20});
    store.keep(scored("main", 5));
    bk::testing::writeFile(dir / "runs/run-000002.txt", "brakkel-run 1\nbuild 12\n");
    bk::testing::writeFile(dir / "runs/notes.txt", "mine");
    // A folder whose name looks like a record's: it cannot be read as one, but its number still
    // counts.
    ASSERT_EQ(::mkdir((dir / "runs/run-000003.txt").c_str(), 0700), 0);
    LogCapture log;
    store.keep(scored("main", 1));
    store.keep(scored("main", 2));
    // With a limit of two runs, 1 and 2 stay as the last and 5 as main's best. The skipped items
    // take up none of those places.
    EXPECT_EQ(scoresIn(store), (std::vector<int>{5, 1, 2}));
    auto said = [&](const std::string& part) {
        for (const std::string& line : log.lines())
            if (line.find(part) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(said("run-000002.txt:2: bad build '12' (64 hex digits); skipped"));
    EXPECT_TRUE(said("notes.txt is not a run record; skipped"));
    EXPECT_TRUE(said("run-000003.txt (it is a folder"));
    EXPECT_EQ(bk::testing::readFile(dir / "runs/notes.txt"), "mine");
    EXPECT_EQ(bk::testing::readFile(dir / "runs/run-000002.txt"), "brakkel-run 1\nbuild 12\n");
    // Numbers go on past every name there, records or not.
    EXPECT_EQ(store.entries().back().name, "run-000005.txt");
}

}  // namespace
