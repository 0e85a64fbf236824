/*
 * Drives the in-memory recorders for sound and platform messages, and the log function, then reads
 * back what they kept. The audio tests call the recorder as a game would and compare its call
 * list, its effect states and its counters; two of them make enough calls to overflow the channels
 * and the histories. The platform tests go both ways: messages sent out are kept in order with
 * their optional parameters, and callbacks registered under a group and a name are invoked by
 * name. Log lines are captured where a test must show that something was said once or not at all.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bk/Audio.h"
#include "bk/Log.h"
#include "bk/Platform.h"
#include "support/files_test_util.h"

using bk::MessageParams;
using bk::RecordingAudio;
using bk::RecordingPlatform;
using State = bk::RecordingAudio::Effect::State;

TEST(Log, FormatsOneLineToTheSinkAndFallsBackToStandardError) {
    {
        // The capture sits in an inner block because its sink must be gone before the second half,
        // where a line without a sink goes to standard error.
        bk::testing::LogCapture logs;
        // The newline ending the format is not part of the captured line, while the line on
        // standard error below gains one it was not given: callers need not care about line ends.
        bk::log("loaded %s: %d nodes\n", "a.ccbi", 12);
        bk::log("%s", "");
        EXPECT_EQ(logs.lines(), (std::vector<std::string>{"loaded a.ccbi: 12 nodes", ""}));
    }
    ::testing::internal::CaptureStderr();
    bk::log("to stderr %d", 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "to stderr 1\n");
}

// Pause and stop differ: a paused track resumes, a stopped one does not, yet its name can still be
// read afterwards.
TEST(RecordingAudio, TracksMusicState) {
    RecordingAudio audio;
    EXPECT_FALSE(audio.isMusicPlaying());
    audio.playMusic("theme.mp3");
    EXPECT_TRUE(audio.isMusicPlaying());
    audio.pauseMusic();
    EXPECT_FALSE(audio.isMusicPlaying());
    EXPECT_TRUE(audio.musicPaused());
    audio.resumeMusic();
    EXPECT_TRUE(audio.isMusicPlaying());
    audio.stopMusic();
    audio.resumeMusic();  // nothing to resume
    EXPECT_FALSE(audio.isMusicPlaying());
    EXPECT_EQ(audio.music(), "theme.mp3");
    // The volume is clamped before it is recorded, so 1.5 shows up as 1 both in the getter and in
    // the call list.
    audio.setMusicVolume(1.5f);
    EXPECT_EQ(audio.musicVolume(), 1.0f);
    // Only a name was passed, so loop=1 shows that music loops by default; effects do not.
    EXPECT_EQ(audio.calls().front(), "playMusic theme.mp3 loop=1");
    EXPECT_EQ(audio.calls().back(), "setMusicVolume 1");
}

TEST(RecordingAudio, EffectsHaveDistinctIdsAndStates) {
    RecordingAudio audio;
    const bk::EffectId coin = audio.playEffect("coin.mp3", false, 1.5f, -0.5f, 0.25f);
    const bk::EffectId loop = audio.playEffect("engine.mp3", true);
    // Zero is what a dropped effect returns, so a played one must never get it.
    EXPECT_NE(coin, 0u);
    EXPECT_NE(coin, loop);
    EXPECT_EQ(audio.calls()[0],
              "playEffect coin.mp3 loop=0 pitch=1.5 pan=-0.5 gain=0.25 id=" + std::to_string(coin));

    // The coin is paused by itself before pauseAll, so that the two resume calls below can be told
    // apart: resumeAll leaves it paused, resumeAllEffects does not.
    audio.pauseEffect(coin);
    EXPECT_EQ(audio.effects()[0].state, State::Paused);
    EXPECT_EQ(audio.effects()[1].state, State::Playing);
    audio.pauseAll();
    EXPECT_EQ(audio.effects()[1].state, State::Paused);
    audio.resumeAll();  // only what pauseAll paused
    EXPECT_EQ(audio.effects()[0].state, State::Paused);
    EXPECT_EQ(audio.effects()[1].state, State::Playing);
    audio.resumeAllEffects();
    EXPECT_EQ(audio.effects()[0].state, State::Playing);
    audio.stopEffect(loop);
    audio.resumeEffect(loop);  // a stopped effect stays stopped
    EXPECT_EQ(audio.effects()[1].state, State::Stopped);
    audio.stopAllEffects();
    EXPECT_EQ(audio.effects()[0].state, State::Stopped);
    audio.pauseEffect(999);  // unknown ids are recorded and otherwise ignored
    EXPECT_EQ(audio.calls().back(), "pauseEffect 999");

    audio.playEffect("coin.mp3");
    // The first coin was stopped but stays in the list with its own pitch; playing the same file
    // again adds a second entry.
    ASSERT_EQ(audio.effectsNamed("coin.mp3").size(), 2u);
    EXPECT_EQ(audio.effectsNamed("coin.mp3")[0].pitch, 1.5f);

    audio.clear();
    EXPECT_TRUE(audio.calls().empty());
    EXPECT_TRUE(audio.effects().empty());
    EXPECT_GT(audio.playEffect("coin.mp3"), loop);  // ids never repeat
}

namespace {
// Counts over the whole effect list, including stopped entries that no longer hold a channel.
int countIn(const RecordingAudio& audio, State state) {
    int n = 0;
    for (const auto& e : audio.effects()) n += e.state == state;
    return n;
}
}  // namespace

// As in the window build: a looping effect paused on lift, its id forgotten, on every touch must
// not use up the channels.
TEST(RecordingAudio, HasThirtyTwoChannelsAndTheLongestPausedMakesWay) {
    bk::testing::LogCapture logs;
    RecordingAudio audio;
    std::vector<bk::EffectId> loops;
    // Touches 0 to 31 fill the 32 channels; touches 32 to 39 each stop the loop paused longest,
    // which are entries 0 to 7. That leaves 32 paused and 8 stopped.
    for (int touch = 0; touch < 40; ++touch) {
        const bk::EffectId id = audio.playEffect("sailing.mp3", true);
        ASSERT_NE(id, 0u) << touch;
        audio.pauseEffect(id);
        loops.push_back(id);
    }
    EXPECT_EQ(countIn(audio, State::Paused), RecordingAudio::kChannels);
    EXPECT_EQ(countIn(audio, State::Stopped), 8);  // the first eight made way
    EXPECT_EQ(audio.effects()[7].state, State::Stopped);
    EXPECT_EQ(audio.effects()[8].state, State::Paused);
    // The channels are now held by paused loops 8 to 39, so the coin takes that of loops[8].
    const bk::EffectId coin = audio.playEffect("coin.mp3");
    ASSERT_NE(coin, 0u);
    EXPECT_EQ(audio.effectsNamed("coin.mp3")[0].state, State::Playing);
    EXPECT_EQ(audio.effects()[8].state, State::Stopped);
    audio.resumeEffect(loops[8]);  // its channel is gone: nothing
    EXPECT_EQ(audio.effects()[8].state, State::Stopped);

    // Resumed, a loop is no longer first to go; the one paused after it is.
    audio.resumeEffect(loops[9]);
    audio.playEffect("wind.mp3", true);  // takes the coin's: a one-shot counts as finished
    audio.playEffect("wind.mp3", true);  // takes loops[10]'s
    EXPECT_EQ(audio.effectsNamed("coin.mp3")[0].state, State::Stopped);
    EXPECT_EQ(audio.effects()[9].state, State::Playing);
    EXPECT_EQ(audio.effects()[10].state, State::Stopped);
    EXPECT_TRUE(logs.lines().empty());

    // Only when every channel plays a loop is an effect dropped, and that is said once.
    audio.stopAllEffects();
    for (int i = 0; i < RecordingAudio::kChannels; ++i)
        EXPECT_NE(audio.playEffect("engine.mp3", true), 0u);
    // With 32 loops playing, none paused and no one-shot among them, nothing can make way. The
    // effect is asked for twice so that the single log line proves it is said once.
    EXPECT_EQ(audio.playEffect("coin.mp3"), 0u);
    EXPECT_EQ(audio.playEffect("coin.mp3"), 0u);
    // A dropped effect is still recorded as a call, with id=0.
    EXPECT_EQ(audio.calls().back(), "playEffect coin.mp3 loop=0 pitch=1 pan=0 gain=1 id=0");
    EXPECT_EQ(logs.lines(),
              (std::vector<std::string>{"audio: all 32 channels busy; effect dropped"}));
    audio.stopEffect(audio.effectsNamed("engine.mp3")[0].id);
    EXPECT_NE(audio.playEffect("coin.mp3"), 0u);
}

// A headless run of any length keeps the recorder small, and what is still in use works.
TEST(RecordingAudio, KeepsBoundedHistoriesAndCountsEverything) {
    RecordingAudio audio;
    // This effect gets id 1 and is then paused. It keeps its channel because the plays that follow
    // are one-shots, which take over each other's channels before that of a paused loop.
    const bk::EffectId kept = audio.playEffect("engine.mp3", true);  // plays throughout
    audio.pauseEffect(kept);
    std::vector<std::string> followed;  // read after every call, as the host's log does
    std::size_t cursor = 0;
    // Reads the calls added since last time. A list shorter than the cursor means the history was
    // emptied, so reading starts again at 0; this loses nothing only because it runs after every
    // single call.
    auto follow = [&] {
        const auto& calls = audio.calls();
        if (calls.size() < cursor) cursor = 0;  // started afresh
        for (; cursor < calls.size(); ++cursor) followed.push_back(calls[cursor]);
    };
    follow();
    // More than twice the history, so the call list has to start afresh at least twice.
    const int plays = 2 * static_cast<int>(RecordingAudio::kCallHistory) + 100;
    for (int i = 0; i < plays; ++i) {
        audio.playEffect(i % 2 ? "coin.mp3" : "splash.mp3");
        follow();
    }
    EXPECT_LE(audio.calls().size(), RecordingAudio::kCallHistory);
    // The two extra calls are the looping play and its pause.
    EXPECT_EQ(audio.totalCalls(), static_cast<std::size_t>(plays) + 2);
    EXPECT_EQ(followed.size(), audio.totalCalls());  // nothing lost, nothing twice
    EXPECT_EQ(followed.back(), audio.calls().back());
    // Play number i gets id i + 2, so the last one, i = plays - 1, gets plays + 1. As plays is
    // even, that i is odd and the file is coin.mp3.
    EXPECT_EQ(audio.calls().back(),
              "playEffect coin.mp3 loop=0 pitch=1 pan=0 gain=1 id=" + std::to_string(plays + 1));

    // A range, not an exact size, so the moment of trimming is left open; the added channels allow
    // for entries still in use.
    EXPECT_LE(audio.effects().size(),
              2 * RecordingAudio::kEffectHistory + RecordingAudio::kChannels);
    EXPECT_GE(audio.effects().size(), RecordingAudio::kEffectHistory);
    EXPECT_EQ(audio.effectsPlayed(), static_cast<std::size_t>(plays) + 1);
    EXPECT_EQ(audio.effects().front().id, kept);  // still holds its channel
    audio.resumeEffect(kept);
    EXPECT_EQ(audio.effects().front().state, State::Playing);
    EXPECT_EQ(audio.effectsNamed("coin.mp3").back().id, static_cast<bk::EffectId>(plays + 1));

    // Both totals go back to zero here, unlike the ids, which run on after a clear.
    audio.clear();
    EXPECT_EQ(audio.totalCalls(), 0u);
    EXPECT_EQ(audio.effectsPlayed(), 0u);
}

// The name is the same each time, so the messages differ only in their parameters: none at all, an
// empty map, and one entry.
TEST(RecordingPlatform, NoDictionaryDiffersFromAnEmptyOne) {
    RecordingPlatform platform;
    platform.send("popShare");
    platform.send("popShare", MessageParams{});
    platform.send("popShare", MessageParams{{"score", "12"}});
    ASSERT_EQ(platform.messages().size(), 3u);
    EXPECT_FALSE(platform.messages()[0].params.has_value());
    ASSERT_TRUE(platform.messages()[1].params.has_value());
    EXPECT_TRUE(platform.messages()[1].params->empty());
    EXPECT_EQ(platform.messages()[2].params->at("score"), "12");
    platform.clear();
    EXPECT_TRUE(platform.messages().empty());
}

TEST(PlatformBridge, CallbacksByGroupAndName) {
    RecordingPlatform platform;
    std::vector<std::string> heard;
    // Makes a callback that notes its label and, if it got parameters, their number: "new" without
    // any, "new with 0" for an empty map. The label is copied into it because the argument is gone
    // by the time it is called.
    auto note = [&](std::string what) {
        return [&heard, what](const std::optional<MessageParams>& params) {
            heard.push_back(what + (params ? " with " + std::to_string(params->size()) : ""));
        };
    };
    platform.registerCallback("scene", "shared", nullptr, note("old"));
    platform.registerCallback("scene", "shared", nullptr, note("new"));  // replaces
    platform.registerCallback("scene", "rated", nullptr, note("rated"));
    platform.registerCallback("other", "keep", nullptr, note("keep"));

    // The result tells whether a callback of that name was found.
    EXPECT_FALSE(platform.invoke("unknown"));
    EXPECT_TRUE(platform.invoke("shared"));
    EXPECT_TRUE(platform.invoke("shared", MessageParams{}));
    EXPECT_EQ(heard, (std::vector<std::string>{"new", "new with 0"}));

    platform.removeGroup("scene");
    EXPECT_FALSE(platform.hasCallback("shared"));
    EXPECT_FALSE(platform.hasCallback("rated"));
    EXPECT_TRUE(platform.hasCallback("keep"));
    EXPECT_FALSE(platform.invoke("rated"));
}

TEST(PlatformBridge, CallbackMayRemoveGroupsWhileBeingCalled) {
    RecordingPlatform platform;
    int calls = 0;
    platform.registerCallback("a", "done", nullptr, [&](const auto&) {
        ++calls;
        // The callback removes its own registration and then still uses what it captured, so
        // invoke has to keep the function alive until it returns.
        platform.removeGroup("a");
        platform.removeGroup("b");
    });
    // Both groups use the name "done", so one invoke would reach both and count 2 if the removal
    // were not honoured midway.
    platform.registerCallback("b", "done", nullptr, [&](const auto&) { ++calls; });
    EXPECT_TRUE(platform.invoke("done"));
    EXPECT_EQ(calls, 1);  // "b" was removed before its turn
    EXPECT_FALSE(platform.hasCallback("done"));
}
