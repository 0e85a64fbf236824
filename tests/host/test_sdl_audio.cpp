/*
 * Runs the sound layer made by createSdlAudio on SDL's dummy driver, so that nothing is heard
 * while its channels, pauses and chunk lengths can still be read back. Each test has a scratch
 * folder holding a generated tone, and a resolver that turns a sound's name into a path there.
 * Results are checked from two sides: by what the layer returns and logs, and by Mix_Playing(-1)
 * and Mix_Paused(-1), which count over all the mixer's channels. The driver and the mixer library
 * are chosen through environment variables, which must be set before the layer is created.
 */
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

#include "bk/Log.h"
#include "bk/SdlAudio.h"

namespace bk {
namespace {

// Writes the low byte first whatever the host's byte order, as WAV requires: 0x1234 becomes 34 12.
void put16(std::ofstream& out, std::uint16_t v) {
    const char bytes[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    out.write(bytes, 2);
}
void put32(std::ofstream& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v & 0xffff));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}

// A mono 16-bit PCM WAV of a 440 Hz tone.
void writeTone(const std::filesystem::path& path, int rate, int frames) {
    std::ofstream out(path, std::ios::binary);
    // One 16-bit sample per frame, so 4410 frames make 8820 bytes.
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames) * 2;
    out.write("RIFF", 4);
    // Counts everything after this field: 4 bytes of WAVE, 24 of the format chunk, 8 of the data
    // chunk's header, then the samples. For 8820 bytes of them it is 8856.
    put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, static_cast<std::uint32_t>(rate));
    // Bytes per second, then bytes per frame and bits per sample. They must agree with the rate
    // and with each other: 44100 frames of 2 bytes give 88200.
    put32(out, static_cast<std::uint32_t>(rate) * 2);
    put16(out, 2);
    put16(out, 16);
    out.write("data", 4);
    put32(out, dataBytes);
    for (int i = 0; i < frames; ++i) {
        const double s = std::sin(2.0 * M_PI * 440.0 * i / rate);
        // Goes through the signed type first, because converting a negative double straight to an
        // unsigned integer is undefined. A sample of -12000 is written as 53536, its two's
        // complement.
        put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(s * 12000)));
    }
}

class SdlAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);  // never make noise from a test
        // The sink holds a pointer to this fixture, so TearDown has to take it out before the
        // fixture is destroyed.
        bk::setLogSink([this](const std::string& line) { logged_.push_back(line); });
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        dir_ = std::filesystem::temp_directory_path() /
               ("bk_audio_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        // A tenth of a second long, so a test that needs an effect to stay on its channel has to
        // loop it.
        writeTone(dir_ / "tone.wav", 44100, 4410);
    }
    void TearDown() override {
        bk::setLogSink({});
        std::filesystem::remove_all(dir_);
    }

    SdlAudio::Resolver resolver() const {
        // Captures a copy of the path, so the layer may keep the resolver without depending on the
        // fixture. An empty string means there is no such sound.
        return [dir = dir_](const std::string& name) {
            const auto path = dir / name;
            return std::filesystem::exists(path) ? path.string() : std::string();
        };
    }

    int linesMentioning(const std::string& text) const {
        int n = 0;
        // Adds one for each line that has the text, however often the text occurs in it.
        for (const auto& line : logged_) n += line.find(text) != std::string::npos;
        return n;
    }

    std::filesystem::path dir_;
    std::vector<std::string> logged_;
};

TEST_F(SdlAudioTest, OpensWithTheDummyDriver) {
    auto audio = createSdlAudio(resolver());
    EXPECT_TRUE(audio->ok());
    EXPECT_NE(audio->chunk("tone.wav"), nullptr);
}

TEST_F(SdlAudioTest, WithoutADeviceEverythingIsSilent) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    // The name set above replaces the dummy driver for this test; SetUp puts the dummy back before
    // the next one. The calls below must all be harmless without a device, and none may add a
    // second log line.
    auto audio = createSdlAudio(resolver());
    EXPECT_FALSE(audio->ok());
    EXPECT_EQ(logged_.size(), 1u);
    EXPECT_EQ(audio->playEffect("tone.wav"), 0u);
    EXPECT_EQ(audio->chunk("tone.wav"), nullptr);
    audio->playMusic("tone.wav");
    EXPECT_FALSE(audio->isMusicPlaying());
    audio->pauseAll();
    audio->resumeAll();
    audio->stopAllEffects();
}

// The mixer is loaded when the device opens: a mixer library that is missing (or one of the
// codec libraries it needs is), or that lacks a function, is one line and silent play.
TEST_F(SdlAudioTest, WithoutAUsableMixerLibraryEverythingIsSilent) {
    // The two cases fail at different steps. The first library cannot be loaded at all; the maths
    // library loads, but the lookup of the mixer's functions in it then fails.
    const std::pair<const char*, const char*> cases[] = {
        {"libno-such-mixer.so.0", "cannot load the sound mixer"},
        {"libm.so.6", "has no Mix_Init"},
    };
    for (const auto& [library, said] : cases) {
        logged_.clear();
        ::setenv("BRAKKEL_MIXER_LIBRARY", library, 1);
        // The variable is set for this call only and cleared right after, so that the last check
        // opens the usual mixer.
        auto audio = createSdlAudio(resolver());
        ::unsetenv("BRAKKEL_MIXER_LIBRARY");
        EXPECT_FALSE(audio->ok()) << library;
        ASSERT_EQ(logged_.size(), 1u) << library;
        EXPECT_NE(logged_[0].find(said), std::string::npos) << logged_[0];
        EXPECT_NE(logged_[0].find("playing silently"), std::string::npos) << logged_[0];
        EXPECT_EQ(audio->playEffect("tone.wav", true, 1.5f), 0u);
        EXPECT_EQ(audio->chunk("tone.wav"), nullptr);
        audio->preloadEffect("tone.wav");
        audio->playMusic("tone.wav");
        EXPECT_FALSE(audio->isMusicPlaying());
        audio->setEffectsVolume(0.5f);
        audio->pauseAll();
        audio->resumeAll();
        audio->pauseAllEffects();
        audio->resumeAllEffects();
        audio->stopAllEffects();
        audio->stopMusic();
    }
    // The system's mixer still opens afterwards.
    EXPECT_TRUE(createSdlAudio(resolver())->ok());
}

TEST_F(SdlAudioTest, MissingFileReturnsZeroAndIsLoggedOnce) {
    auto audio = createSdlAudio(resolver());
    ASSERT_TRUE(audio->ok());
    EXPECT_EQ(audio->playEffect("missing.mp3"), 0u);
    EXPECT_EQ(audio->playEffect("missing.mp3", true, 1.5f), 0u);
    audio->preloadEffect("missing.mp3");
    audio->playMusic("missing.mp3");
    // Four attempts, by way of effects, a changed pitch, preloading and music, share one line, so
    // a game asking for a missing sound over and over does not flood the log.
    EXPECT_EQ(linesMentioning("missing.mp3"), 1);
    EXPECT_FALSE(audio->isMusicPlaying());
}

TEST_F(SdlAudioTest, BrokenFileReturnsZeroAndIsLoggedOnce) {
    // The unnamed stream is closed at the end of this statement, so the file is complete before it
    // is loaded. The resolver finds it, and the failure comes from decoding it.
    std::ofstream(dir_ / "broken.wav") << "RIFF but not really";
    auto audio = createSdlAudio(resolver());
    ASSERT_TRUE(audio->ok());
    EXPECT_EQ(audio->playEffect("broken.wav"), 0u);
    EXPECT_EQ(audio->playEffect("broken.wav"), 0u);
    EXPECT_EQ(linesMentioning("broken.wav"), 1);
}

TEST_F(SdlAudioTest, IdsAreDistinctAndStaleIdsDoNothing) {
    auto audio = createSdlAudio(resolver());
    ASSERT_TRUE(audio->ok());
    const EffectId a = audio->playEffect("tone.wav", true);
    const EffectId b = audio->playEffect("tone.wav", true, 1.5f, -1.0f, 0.5f);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(Mix_Playing(-1), 2);

    audio->stopEffect(a);
    EXPECT_EQ(Mix_Playing(-1), 1);
    const EffectId c = audio->playEffect("tone.wav", true);  // takes a's channel
    // c plays on the channel a had, yet its id is new. An id therefore names one playing of a
    // sound and not a channel, which is how a late call with a's id can be told apart and ignored.
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
    audio->stopEffect(a);   // stale: must not stop c
    audio->pauseEffect(a);  // stale: must not pause c
    EXPECT_EQ(Mix_Playing(-1), 2);
    EXPECT_EQ(Mix_Paused(-1), 0);

    audio->pauseEffect(c);
    EXPECT_EQ(Mix_Paused(-1), 1);
    audio->resumeEffect(c);
    EXPECT_EQ(Mix_Paused(-1), 0);
    audio->stopAllEffects();
    EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_F(SdlAudioTest, RunningOutOfChannelsDropsTheEffect) {
    auto audio = createSdlAudio(resolver());
    ASSERT_TRUE(audio->ok());
    for (int i = 0; i < SdlAudio::kChannels; ++i)
        EXPECT_NE(audio->playEffect("tone.wav", true), 0u);
    // All the channels are playing and none is paused, so there is nothing that may make way: the
    // new effect is dropped and its id is 0.
    EXPECT_EQ(audio->playEffect("tone.wav", true), 0u);
    audio->stopAllEffects();
    EXPECT_NE(audio->playEffect("tone.wav", true), 0u);
}

// A looping effect paused when the finger lifts, its id forgotten, on every touch: the channels
// must not run out, so the channel paused the longest ago makes way.
TEST_F(SdlAudioTest, PausedAndForgottenLoopsMakeWayForNewEffects) {
    auto audio = createSdlAudio(resolver());
    ASSERT_TRUE(audio->ok());
    std::vector<EffectId> loops;
    // 40 touches on 32 channels: the last 8 each push out the loop paused the longest ago, so
    // loops[0] to loops[7] are gone and loops[8] is the oldest left.
    for (int touch = 0; touch < 40; ++touch) {
        const EffectId id = audio->playEffect("tone.wav", true);
        ASSERT_NE(id, 0u) << touch;
        audio->pauseEffect(id);
        loops.push_back(id);
    }
    // Mix_Playing counts paused channels too, so both counts are at the full number.
    EXPECT_EQ(Mix_Playing(-1), SdlAudio::kChannels);
    EXPECT_EQ(Mix_Paused(-1), SdlAudio::kChannels);

    const EffectId coin = audio->playEffect("tone.wav");
    ASSERT_NE(coin, 0u);
    EXPECT_EQ(Mix_Paused(-1), SdlAudio::kChannels - 1);  // the coin plays
    EXPECT_EQ(linesMentioning("dropped"), 0);
    // It took the channel of the oldest loop still paused (the 9th); later ones keep theirs.
    audio->resumeEffect(loops[8]);
    // Unchanged, because the coin has taken that channel and the id of loops[8] is stale. The next
    // resume does find its loop, and the count drops.
    EXPECT_EQ(Mix_Paused(-1), SdlAudio::kChannels - 1);
    audio->resumeEffect(loops[9]);
    EXPECT_EQ(Mix_Paused(-1), SdlAudio::kChannels - 2);
    // Resumed, loops[9] is no longer the first to go: the next play takes loops[10]'s channel.
    EXPECT_NE(audio->playEffect("tone.wav"), 0u);
    audio->resumeEffect(loops[10]);
    // One less for the effect that pushed out loops[10]; resuming that stale id changed nothing.
    EXPECT_EQ(Mix_Paused(-1), SdlAudio::kChannels - 3);
    audio->pauseEffect(coin);
    // A paused effect can be stopped as well, and its channel is then free.
    audio->stopEffect(coin);
    EXPECT_EQ(Mix_Playing(-1), SdlAudio::kChannels - 1);
}

TEST_F(SdlAudioTest, PitchResamplesTheChunk) {
    auto audio = createSdlAudio(resolver());
    ASSERT_TRUE(audio->ok());
    const Mix_Chunk* base = audio->chunk("tone.wav");
    ASSERT_NE(base, nullptr);
    const double baseLength = base->alen;

    for (float pitch : {0.5f, 0.8f, 1.25f, 2.0f}) {
        const Mix_Chunk* pitched = audio->chunk("tone.wav", pitch);
        ASSERT_NE(pitched, nullptr);
        EXPECT_NE(pitched, base);
        // A higher pitch plays the same sound in less time: 2.0 halves the length in bytes and 0.5
        // doubles it. The margin of one percent of the original allows for rounding.
        EXPECT_NEAR(pitched->alen, baseLength / pitch, baseLength * 0.01) << pitch;
    }
    // Cached per pitch in hundredths; 1.004 is the original.
    EXPECT_EQ(audio->chunk("tone.wav", 1.004f), base);
    // Both round to 120 hundredths and share one chunk, while 1.21 is 121 and gets its own.
    EXPECT_EQ(audio->chunk("tone.wav", 1.2f), audio->chunk("tone.wav", 1.204f));
    EXPECT_NE(audio->chunk("tone.wav", 1.2f), audio->chunk("tone.wav", 1.21f));
    // Out-of-range pitches are clamped, never huge or empty.
    EXPECT_EQ(audio->chunk("tone.wav", 100.0f), audio->chunk("tone.wav", SdlAudio::kMaxPitch));
    EXPECT_EQ(audio->chunk("tone.wav", NAN), base);
}

TEST_F(SdlAudioTest, BackgroundPauseKeepsTheGamesOwnPauses) {
    auto audio = createSdlAudio(resolver());
    ASSERT_TRUE(audio->ok());
    const EffectId a = audio->playEffect("tone.wav", true);
    audio->playEffect("tone.wav", true);
    audio->playMusic("tone.wav");
    ASSERT_TRUE(audio->isMusicPlaying());

    // The game pauses this one itself before pauseAll, so resumeAll has to tell the pauses it may
    // lift from those it must leave.
    audio->pauseEffect(a);
    audio->pauseAll();
    EXPECT_EQ(Mix_Paused(-1), 2);
    EXPECT_FALSE(audio->isMusicPlaying());
    audio->resumeAll();
    EXPECT_EQ(Mix_Paused(-1), 1);  // a stays paused
    EXPECT_TRUE(audio->isMusicPlaying());

    audio->pauseMusic();
    audio->pauseAll();
    audio->resumeAll();
    EXPECT_FALSE(audio->isMusicPlaying());  // paused by the game before going away
    audio->resumeMusic();
    EXPECT_TRUE(audio->isMusicPlaying());
}

// SDL_mixer takes a pause made while SDL's millisecond clock reads 0 for no pause at all.
TEST_F(SdlAudioTest, PausesHoldInTheClocksFirstMillisecond) {
    // Each entry is a lambda without captures, so it converts to a plain function pointer. All
    // take the id, though only pauseEffect needs it.
    const std::pair<const char*, void (*)(SdlAudio&, EffectId)> pauses[] = {
        {"pauseEffect", [](SdlAudio& audio, EffectId id) { audio.pauseEffect(id); }},
        {"pauseAllEffects", [](SdlAudio& audio, EffectId) { audio.pauseAllEffects(); }},
        {"pauseAll", [](SdlAudio& audio, EffectId) { audio.pauseAll(); }},
    };
    for (const auto& [name, pause] : pauses) {
        SDL_Quit();  // restarts the clock at 0 when the audio below opens
        // Declared inside the loop, so it is destroyed before the next turn's SDL_Quit.
        auto audio = createSdlAudio(resolver());
        ASSERT_TRUE(audio->ok());
        const EffectId id = audio->playEffect("tone.wav", true);
        pause(*audio, id);
        EXPECT_EQ(Mix_Paused(-1), 1) << name;
    }
}

TEST_F(SdlAudioTest, VolumesAreClamped) {
    auto audio = createSdlAudio(resolver());
    audio->setMusicVolume(2.0f);
    EXPECT_EQ(audio->musicVolume(), 1.0f);
    audio->setEffectsVolume(-1.0f);
    EXPECT_EQ(audio->effectsVolume(), 0.0f);
    // Every ordered comparison with NaN is false, so a clamp made of plain comparisons can let it
    // through; the volume must still be a number in the range 0 to 1.
    audio->setEffectsVolume(NAN);
    EXPECT_EQ(audio->effectsVolume(), 0.0f);
}

}  // namespace
}  // namespace bk
