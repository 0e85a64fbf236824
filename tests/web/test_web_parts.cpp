/*
 * Checks how a page address becomes start options, and how scene switches and music wait for files
 * that arrive late. The options tests are tables of queries with the expected values and the
 * number of problems reported. The waiting tests replace downloads with a set of arrived names
 * that a callback looks up. Adding a name does nothing by itself: the held scene or music goes
 * ahead at the next poll, so the order of requests, arrivals and polls is what these tests pin
 * down.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "LateMusic.h"
#include "SceneSwitch.h"
#include "WebOptions.h"

namespace {

using bk::web::decodeQueryValue;
using bk::web::webOptionsFrom;

// Passed to the parser as its test for valid scene names. It includes main, the scene the tables
// expect when a name is refused or absent.
bool known(const std::string& name) {
    static const std::set<std::string> scenes{"main", "drimble", "pellix", "tundrel"};
    return scenes.count(name) > 0;
}

TEST(WebOptions, TheAddressPicksTheSceneAndLanguage) {
    struct Case {
        std::string query, browser, scene, language;
        std::size_t problems;
    };
    // A refused value adds one problem and the rest of the query still counts. With
    // scene=../../etc/passwd and lang=fr both are refused, giving main, en and 2 problems.
    // Unrelated keys such as utm_source and the empty part between two ampersands are skipped
    // without a problem.
    const std::vector<Case> cases{
        {"", "en-US", "main", "en", 0},
        {"?scene=pellix", "en-US", "pellix", "en", 0},
        {"scene=tundrel&lang=zh-Hans", "en-GB", "tundrel", "zh-Hans", 0},
        {"?lang=en", "zh-CN", "main", "en", 0},
        {"", "zh-TW", "main", "zh-Hant", 0},
        {"", "zh-hk", "main", "zh-Hant", 0},
        {"", "zh-MO", "main", "zh-Hant", 0},
        {"", "zh-Hant", "main", "zh-Hant", 0},
        {"", "zh-Hans-HK", "main", "zh-Hans", 0},  // the script wins over the region
        {"", "zh-CN", "main", "zh-Hans", 0},
        {"", "ZH", "main", "zh-Hans", 0},
        {"?lang=zh-Hant", "en-US", "main", "zh-Hant", 0},
        {"?lang=zh-TW", "en-US", "main", "en", 1},  // the address takes the game's codes only
        {"?utm_source=mail&&scene=drimble", "", "drimble", "en", 0},
        {"?scene=%64rimble", "en", "drimble", "en", 0},  // escaped letters
        {"?scene=nowhere", "en", "main", "en", 1},
        {"?scene=", "en", "main", "en", 1},
        {"?scene=../../etc/passwd&lang=fr", "en", "main", "en", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query + " / " + c.browser);
        const auto options = webOptionsFrom(c.query, c.browser, known);
        EXPECT_EQ(options.scene, c.scene);
        EXPECT_EQ(options.language, c.language);
        EXPECT_EQ(options.problems.size(), c.problems);
    }
}

TEST(WebOptions, AProblemLineStaysShortAndPrintable) {
    // The escapes %0A and %1B stand for a newline and the escape character, so the bad name is
    // both far too long and unprintable.
    const auto options = webOptionsFrom("?scene=" + std::string(500, 'x') + "%0A%1B", "en", known);
    ASSERT_EQ(options.problems.size(), 1u);
    EXPECT_LT(options.problems[0].size(), 80u);
    // Bytes above 0x7f fail whether char is signed or not: as negative numbers they miss the lower
    // bound, otherwise the upper one.
    for (const char c : options.problems[0]) EXPECT_TRUE(c >= 0x20 && c < 0x7f);
}

TEST(WebOptions, MarksTurnOnTheColourMarksForTheVisit) {
    struct Case {
        std::string query;
        bool marks;
        std::size_t problems;
    };
    // The last of repeated keys wins, so marks=1 followed by marks=0 is off with no problem.
    // Anything but 0 or 1, a bare key included, leaves the marks off and counts as one problem.
    const std::vector<Case> cases{
        {"", false, 0},         {"?marks=1", true, 0},          {"?scene=pellix&marks=1", true, 0},
        {"?marks=0", false, 0}, {"?marks=1&marks=0", false, 0}, {"?marks=yes", false, 1},
        {"?marks", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const auto options = webOptionsFrom(c.query, "en", known);
        EXPECT_EQ(options.colourMarks, c.marks);
        EXPECT_EQ(options.problems.size(), c.problems);
    }
    EXPECT_EQ(webOptionsFrom("?scene=pellix&marks=1", "en", known).scene, "pellix");
}

TEST(WebOptions, QueryValuesDecode) {
    // Both the plus sign and %20 become a space.
    EXPECT_EQ(decodeQueryValue("a+b%20c"), "a b c");
    EXPECT_EQ(decodeQueryValue("100%"), "100%");    // a cut escape stays
    EXPECT_EQ(decodeQueryValue("%zz%4"), "%zz%4");  // so does a broken one
}

}  // namespace

TEST(SceneSwitch, WaitsForTheScenesFilesAndTheLastAskedWins) {
    std::set<std::string> arrived{"main"};
    std::vector<std::string> asked, switched;
    // The first callback reports whether a scene's files are there and also notes each question;
    // the second carries out the switch.
    bk::web::SceneSwitch sceneSwitch(
        [&](const std::string& scene) {
            asked.push_back(scene);
            return arrived.count(scene) > 0;
        },
        [&](const std::string& scene) { switched.push_back(scene); });

    EXPECT_TRUE(sceneSwitch.request("main"));  // there: at once
    EXPECT_EQ(switched, std::vector<std::string>{"main"});

    // False means the request is held until a later poll finds the files.
    EXPECT_FALSE(sceneSwitch.request("pellix"));
    EXPECT_FALSE(sceneSwitch.request("drimble"));  // asked later: replaces the held one
    sceneSwitch.poll();
    EXPECT_EQ(sceneSwitch.held(), "drimble");
    arrived.insert("pellix");
    sceneSwitch.poll();
    // Only main has switched so far: pellix has arrived, but drimble took its place as the single
    // held scene.
    EXPECT_EQ(switched.size(), 1u) << "the switch no longer asked for went";
    arrived.insert("drimble");
    sceneSwitch.poll();
    // A second poll after the switch must not repeat it.
    sceneSwitch.poll();
    EXPECT_EQ(switched, (std::vector<std::string>{"main", "drimble"}));
    EXPECT_EQ(sceneSwitch.held(), "");
    // Polling with nothing held must not ask about an empty name.
    EXPECT_EQ(asked.back(), "drimble");
}

// The music's file arrives after the first frame: what the game asked for in the meantime plays
// then, as the game would have it by that time.
TEST(LateMusic, PlaysTheMusicOnceItsFileArrivesUnlessStoppedOrPaused) {
    struct Case {
        const char* what;
        std::function<void(bk::web::LateMusic&)> meanwhile;
        bool plays;
    };
    // Each action runs after the music was asked for and before its file arrives; plays tells
    // whether the arrival may then start it.
    const Case cases[] = {
        {"nothing", [](bk::web::LateMusic&) {}, true},
        {"stopped", [](bk::web::LateMusic& m) { m.stopMusic(); }, false},
        {"paused", [](bk::web::LateMusic& m) { m.pauseMusic(); }, false},
        {"paused and resumed",
         [](bk::web::LateMusic& m) {
             m.pauseMusic();
             m.resumeMusic();
         },
         true},
        {"in the background", [](bk::web::LateMusic& m) { m.pauseAll(); }, false},
        {"back from the background",
         [](bk::web::LateMusic& m) {
             m.pauseAll();
             m.resumeAll();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::set<std::string> arrived;
        auto recording = std::make_unique<bk::RecordingAudio>();
        // Taken before ownership moves into music, so the recorded calls can still be read; use it
        // only while music lives.
        bk::RecordingAudio& audio = *recording;
        bk::web::LateMusic music(std::move(recording),
                                 [&](const std::string& file) { return arrived.count(file) > 0; });
        music.playMusic("bgm.mp3", true);
        // Music that is still waiting does not count as playing.
        EXPECT_FALSE(music.isMusicPlaying());
        EXPECT_EQ(music.waiting(), "bgm.mp3");
        music.poll();  // not there yet
        c.meanwhile(music);
        arrived.insert("bgm.mp3");
        music.poll();
        // The second poll checks that the music is started once, not on every poll.
        music.poll();
        // Matching loop=1 also shows that the loop flag given at the request survives the wait.
        const auto played = std::count(audio.calls().begin(), audio.calls().end(),
                                       std::string("playMusic bgm.mp3 loop=1"));
        EXPECT_EQ(played, c.plays ? 1 : 0);
    }

    // A music there at once plays at once, and replaces one still on its way.
    std::set<std::string> arrived{"other.mp3"};
    auto recording = std::make_unique<bk::RecordingAudio>();
    bk::RecordingAudio& audio = *recording;
    bk::web::LateMusic music(std::move(recording),
                             [&](const std::string& file) { return arrived.count(file) > 0; });
    music.playMusic("bgm.mp3", false);
    music.playMusic("other.mp3", false);
    // Playing other.mp3 drops the waiting bgm.mp3, so its later arrival starts nothing.
    EXPECT_EQ(music.waiting(), "");
    arrived.insert("bgm.mp3");
    music.poll();
    // Had bgm.mp3 still been started by the poll, its call would be the last one here.
    EXPECT_EQ(audio.calls().back(), "playMusic other.mp3 loop=0");
}
