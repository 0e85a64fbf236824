/*
 * Makes no sound: it writes each request as a line of text and keeps a model of what would be
 * playing. playEffect asks makeRoom for a channel, then adds the effect to effects_, the history,
 * and its id to live_, the ids that hold a channel. Later changes go through setPaused, setPlaying
 * and setStopped, which keep live_ and pauseOrder_ in step with the effect's state. Ids in live_
 * must be present in effects_, because several loops dereference find without a check.
 */
#include <algorithm>
#include <cstdio>

#include "bk/Audio.h"
#include "bk/Log.h"

namespace bk {

namespace {

float clampVolume(float volume) {
    return std::clamp(volume, 0.0f, 1.0f);
}

std::string number(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    return buffer;
}

}  // namespace

void RecordingAudio::playMusic(const std::string& file, bool loop) {
    record("playMusic " + file + " loop=" + (loop ? "1" : "0"));
    musicFile_ = file;
    musicPlaying_ = true;
    musicPaused_ = false;
}

void RecordingAudio::stopMusic() {
    record("stopMusic");
    musicPlaying_ = false;
    musicPaused_ = false;
}

void RecordingAudio::pauseMusic() {
    record("pauseMusic");
    if (musicPlaying_) musicPaused_ = true;
}

void RecordingAudio::resumeMusic() {
    record("resumeMusic");
    musicPaused_ = false;
}

void RecordingAudio::setMusicVolume(float volume) {
    musicVolume_ = clampVolume(volume);
    record("setMusicVolume " + number(musicVolume_));
}

EffectId RecordingAudio::playEffect(const std::string& file, bool loop, float pitch, float pan,
                                    float gain) {
    // Finished with the id, or with 0 when refused, so both outcomes read alike: "playEffect a.wav
    // loop=0 pitch=1 pan=0 gain=0.5 id=7".
    const std::string call = "playEffect " + file + " loop=" + (loop ? "1" : "0") +
                             " pitch=" + number(pitch) + " pan=" + number(pan) +
                             " gain=" + number(gain) + " id=";
    if (!makeRoom()) {
        if (!reportedFull_) log("audio: all %d channels busy; effect dropped", kChannels);
        reportedFull_ = true;
        record(call + "0");
        return 0;
    }
    const EffectId id = nextId_;
    nextId_ = nextId_ + 1 == 0 ? 1 : nextId_ + 1;  // 0 is never an id
    effects_.push_back({id, file, loop, pitch, pan, gain, Effect::State::Playing});
    // New ids go at the back, which keeps live_ oldest first, the order makeRoom relies on.
    live_.push_back(id);
    ++effectsPlayed_;
    record(call + std::to_string(id));
    trimEffects();
    return id;
}

void RecordingAudio::pauseEffect(EffectId id) {
    record("pauseEffect " + std::to_string(id));
    if (Effect* e = find(id)) setPaused(*e);
}

void RecordingAudio::resumeEffect(EffectId id) {
    record("resumeEffect " + std::to_string(id));
    if (Effect* e = find(id)) setPlaying(*e);
}

void RecordingAudio::stopEffect(EffectId id) {
    record("stopEffect " + std::to_string(id));
    if (Effect* e = find(id)) setStopped(*e);
}

void RecordingAudio::stopAllEffects() {
    record("stopAllEffects");
    // Loops over a copy because setStopped erases from live_, which would upset a loop over live_
    // itself.
    for (EffectId id : std::vector<EffectId>(live_)) setStopped(*find(id));
}

void RecordingAudio::pauseAllEffects() {
    record("pauseAllEffects");
    for (EffectId id : live_) setPaused(*find(id));
}

void RecordingAudio::resumeAllEffects() {
    record("resumeAllEffects");
    for (EffectId id : live_) setPlaying(*find(id));
}

void RecordingAudio::setEffectsVolume(float volume) {
    effectsVolume_ = clampVolume(volume);
    record("setEffectsVolume " + number(effectsVolume_));
}

void RecordingAudio::preloadEffect(const std::string& file) {
    record("preloadEffect " + file);
}

void RecordingAudio::pauseAll() {
    record("pauseAll");
    // Remembers just what this call pauses: with effect 1 playing and effect 2 already paused, 1
    // is listed and 2 is not, so resumeAll leaves 2 paused.
    musicPausedForBackground_ = musicPlaying_ && !musicPaused_;
    if (musicPausedForBackground_) musicPaused_ = true;
    pausedForBackground_.clear();
    for (EffectId id : live_) {
        Effect& e = *find(id);
        if (e.state == Effect::State::Playing) {
            setPaused(e);
            pausedForBackground_.push_back(id);
        }
    }
}

void RecordingAudio::resumeAll() {
    record("resumeAll");
    if (musicPausedForBackground_) musicPaused_ = false;
    musicPausedForBackground_ = false;
    for (EffectId id : pausedForBackground_) {
        // The effect may have been stopped and trimmed since; a stopped one still in the history
        // is ignored by setPlaying.
        if (Effect* e = find(id)) setPlaying(*e);
    }
    pausedForBackground_.clear();
}

std::vector<RecordingAudio::Effect> RecordingAudio::effectsNamed(const std::string& file) const {
    std::vector<Effect> named;
    for (const Effect& e : effects_) {
        if (e.file == file) named.push_back(e);
    }
    return named;
}

// Ids keep counting so an id from before clear() never names a later effect.
void RecordingAudio::clear() {
    // Music state, volumes and nextId_ are left alone. live_ has to go together with effects_, or
    // its ids would find nothing.
    calls_.clear();
    totalCalls_ = 0;
    effects_.clear();
    effectsPlayed_ = 0;
    live_.clear();
    pauseOrder_.clear();
    pausedForBackground_.clear();
}

// Ids grow with every play (until, after four billion, they wrap), so a search by halves finds
// one among a long history.
RecordingAudio::Effect* RecordingAudio::find(EffectId id) {
    auto it = std::lower_bound(effects_.begin(), effects_.end(), id,
                               [](const Effect& e, EffectId wanted) { return e.id < wanted; });
    // The search stops at the first id not below the wanted one, so equality is checked: among 3,
    // 5 and 9, asking for 6 lands on 9 and gives null.
    return it != effects_.end() && it->id == id ? &*it : nullptr;
}

void RecordingAudio::record(std::string call) {
    // A full history is dropped whole, not line by line; totalCalls_ goes on counting.
    if (calls_.size() >= kCallHistory) calls_.clear();
    calls_.push_back(std::move(call));
    ++totalCalls_;
}

void RecordingAudio::setPaused(Effect& e) {
    // Pausing twice must not list the id twice in pauseOrder_.
    if (e.state != Effect::State::Playing) return;
    e.state = Effect::State::Paused;
    pauseOrder_.push_back(e.id);
}

void RecordingAudio::setPlaying(Effect& e) {
    if (e.state != Effect::State::Paused) return;
    e.state = Effect::State::Playing;
    // A paused effect is in pauseOrder_, so the search succeeds; erasing the end iterator would be
    // undefined.
    pauseOrder_.erase(std::find(pauseOrder_.begin(), pauseOrder_.end(), e.id));
}

void RecordingAudio::setStopped(Effect& e) {
    if (e.state == Effect::State::Stopped) return;
    if (e.state == Effect::State::Paused)
        pauseOrder_.erase(std::find(pauseOrder_.begin(), pauseOrder_.end(), e.id));
    e.state = Effect::State::Stopped;
    // Gives the channel back. The entry in effects_ stays as history.
    live_.erase(std::find(live_.begin(), live_.end(), e.id));
}

bool RecordingAudio::makeRoom() {
    if (live_.size() < static_cast<std::size_t>(kChannels)) return true;
    // Nothing is heard here, so a one-shot is taken to have finished by the time its channel is
    // wanted; the oldest goes first.
    for (EffectId id : live_) {
        Effect& e = *find(id);
        if (e.state == Effect::State::Playing && !e.loop) {
            setStopped(e);
            // Leave at once: setStopped has just erased from live_, so the loop cannot go on.
            return true;
        }
    }
    // Then the effect paused the longest ago, as the window build does.
    if (!pauseOrder_.empty()) {
        if (Effect* e = find(pauseOrder_.front())) {
            setStopped(*e);
            return true;
        }
    }
    return false;
}

// Lets the history grow to twice kEffectHistory before packing it, so the work is done now and
// then, not on each play. Survivors keep their order, which find needs.
void RecordingAudio::trimEffects() {
    if (effects_.size() <= 2 * kEffectHistory) return;
    // Of the older ones, only those still holding a channel stay: ids in use keep working.
    const std::size_t older = effects_.size() - kEffectHistory;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < effects_.size(); ++i) {
        if (i < older && effects_[i].state == Effect::State::Stopped) continue;
        if (kept != i) effects_[kept] = std::move(effects_[i]);
        ++kept;
    }
    effects_.resize(kept);
}

}  // namespace bk
