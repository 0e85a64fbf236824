/*
 * Holds at most one music back, by its name in file_: playMusic() sets it when the file is absent,
 * and poll() or stopMusic() clears it.
 */
#include "LateMusic.h"

#include <utility>

#include "bk/Log.h"

namespace bk::web {

LateMusic::LateMusic(std::unique_ptr<Audio> audio, std::function<bool(const std::string&)> there)
    : audio_(std::move(audio)), there_(std::move(there)) {}

void LateMusic::playMusic(const std::string& file, bool loop) {
    // A new music lifts the game's own pause, but not allPaused_, which still holds poll() back.
    paused_ = false;
    if (there_(file)) {
        file_.clear();
        audio_->playMusic(file, loop);
        return;
    }
    // What played before stops now, as it would for a new music.
    audio_->stopMusic();
    // Asking again for the file already waited for is not logged twice.
    if (file_ != file) bk::log("web: the music %s starts when it arrives", file.c_str());
    file_ = file;
    loop_ = loop;
}

void LateMusic::poll() {
    if (file_.empty() || paused_ || allPaused_ || !there_(file_)) return;
    const std::string file = std::move(file_);
    // A moved-from string may hold anything, and only an empty one means nothing waits.
    file_.clear();
    bk::log("web: the music %s has arrived", file.c_str());
    audio_->playMusic(file, loop_);
}

void LateMusic::stopMusic() {
    file_.clear();
    audio_->stopMusic();
}

void LateMusic::pauseMusic() {
    paused_ = true;
    audio_->pauseMusic();
}

void LateMusic::resumeMusic() {
    paused_ = false;
    audio_->resumeMusic();
}

void LateMusic::pauseAll() {
    allPaused_ = true;
    audio_->pauseAll();
}

void LateMusic::resumeAll() {
    allPaused_ = false;
    audio_->resumeAll();
}

}  // namespace bk::web
