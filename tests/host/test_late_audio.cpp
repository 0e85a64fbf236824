// The audio device opened after the first frame: what the game asked for before then is handed
// over, and afterwards everything goes straight through.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LateAudio.h"

namespace bk::host {
namespace {

// The pointer is borrowed: openInto moves the device into the LateAudio, so use it only while that
// LateAudio lives. The calls are those recorded by the time open() returned; later ones do not
// show up here.
struct Opened {
    RecordingAudio* device;
    std::vector<std::string> calls;
};

Opened openInto(LateAudio& late) {
    auto device = std::make_unique<RecordingAudio>();
    // Taken before the move, which leaves the unique_ptr null.
    RecordingAudio* seen = device.get();
    late.open(std::move(device));
    return {seen, seen->calls()};
}

TEST(LateAudio, TheGamesRequestsReachTheDeviceWhenItOpens) {
    LateAudio late;
    late.setMusicVolume(0.5f);
    late.setEffectsVolume(2.0f);  // clamped as a device would
    late.preloadEffect("coin.mp3");
    late.playMusic("title.mp3", true);
    late.pauseMusic();
    EXPECT_FALSE(late.isMusicPlaying());
    EXPECT_EQ(late.playEffect("boom.mp3", false, 1, 0, 1), 0u) << "not heard before the device";
    EXPECT_FLOAT_EQ(late.musicVolume(), 0.5f);
    EXPECT_FLOAT_EQ(late.effectsVolume(), 1.0f);

    const Opened opened = openInto(late);
    ASSERT_TRUE(late.isOpen());
    EXPECT_EQ(opened.device->music(), "title.mp3");
    EXPECT_TRUE(opened.device->musicPaused());
    EXPECT_FLOAT_EQ(opened.device->musicVolume(), 0.5f);
    EXPECT_FLOAT_EQ(opened.device->effectsVolume(), 1.0f);
    // The boom asked for before opening was answered with 0 and is dropped, not replayed late; so
    // the count reaches just 1 after the second boom below.
    EXPECT_EQ(opened.device->effectsPlayed(), 0u);
    bool preloaded = false;
    for (const std::string& call : opened.calls)
        preloaded |= call.find("coin.mp3") != std::string::npos;
    EXPECT_TRUE(preloaded);

    // From now on, straight through.
    late.resumeMusic();
    // The title was handed over paused, so resuming is enough and no second playMusic is needed.
    EXPECT_TRUE(late.isMusicPlaying());
    EXPECT_NE(late.playEffect("boom.mp3", false, 1, 0, 1), 0u);
    EXPECT_EQ(opened.device->effectsPlayed(), 1u);
}

TEST(LateAudio, StoppedMusicAndAPauseOfEverythingAreKept) {
    struct Case {
        const char* name;
        // A plain function pointer will do, as the lambdas capture nothing.
        void (*before)(LateAudio&);
        std::string music;
        bool playing;
    };
    const Case cases[] = {
        {"nothing asked", [](LateAudio&) {}, "", false},
        {"played", [](LateAudio& a) { a.playMusic("a.mp3", true); }, "a.mp3", true},
        {"played then stopped",
         [](LateAudio& a) {
             a.playMusic("a.mp3", true);
             a.stopMusic();
         },
         "", false},
        {"replaced",
         [](LateAudio& a) {
             a.playMusic("a.mp3", true);
             a.playMusic("b.mp3", false);
         },
         "b.mp3", true},
        {"all paused (the app went away)",
         [](LateAudio& a) {
             a.playMusic("a.mp3", true);
             a.pauseAll();
         },
         "a.mp3", false},
        {"all paused and back",
         [](LateAudio& a) {
             a.playMusic("a.mp3", true);
             a.pauseAll();
             a.resumeAll();
         },
         "a.mp3", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LateAudio late;
        c.before(late);
        // The answer must be the same before and after opening: music that was asked for and
        // neither stopped nor paused counts as playing even with no device yet.
        EXPECT_EQ(late.isMusicPlaying(), c.playing);
        const Opened opened = openInto(late);
        EXPECT_EQ(opened.device->isMusicPlaying(), c.playing);
        // Where no music is expected, only the playing state is checked, not what music() then
        // returns.
        if (!c.music.empty()) {
            EXPECT_EQ(opened.device->music(), c.music);
        }
    }
}

}  // namespace
}  // namespace bk::host
