/*
 * Builds a table of SDL_mixer function pointers, from addresses linked into the program under
 * Emscripten, or elsewhere by looking up names in a shared library opened at run time.
 * mixerLibrary picks the file, loadMixerLibrary keeps one result per file name behind a mutex, and
 * load makes the table on the first request for that name. A table is handed out complete or not
 * at all, so callers test one pointer instead of each function.
 */
#include "backend/MixerLibrary.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "bk/Log.h"

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

namespace bk {

namespace {

constexpr const char* kSystemMixer = "libSDL2_mixer-2.0.so.0";

#ifdef __EMSCRIPTEN__

std::unique_ptr<MixerLibrary> load(const char*) {
    // Filled by position, so the order must be that of the struct's fields. Mix_PauseMusic and
    // Mix_ResumeMusic have the same type: swapped, they would still compile.
    return std::make_unique<MixerLibrary>(MixerLibrary{&Mix_Init,
                                                       &Mix_Quit,
                                                       &Mix_OpenAudio,
                                                       &Mix_CloseAudio,
                                                       &Mix_QuerySpec,
                                                       &Mix_AllocateChannels,
                                                       &Mix_LoadMUS,
                                                       &Mix_FreeMusic,
                                                       &Mix_PlayMusic,
                                                       &Mix_HaltMusic,
                                                       &Mix_PauseMusic,
                                                       &Mix_ResumeMusic,
                                                       &Mix_PlayingMusic,
                                                       &Mix_PausedMusic,
                                                       &Mix_VolumeMusic,
                                                       &Mix_LoadWAV_RW,
                                                       &Mix_QuickLoad_RAW,
                                                       &Mix_FreeChunk,
                                                       &Mix_PlayChannelTimed,
                                                       &Mix_HaltChannel,
                                                       &Mix_Pause,
                                                       &Mix_Resume,
                                                       &Mix_Playing,
                                                       &Mix_Paused,
                                                       &Mix_Volume,
                                                       &Mix_SetPanning});
}

#else

// The field passed as `into` gives the type to cast to. `missing` keeps the first name that fails:
// with Mix_Pause and Mix_Volume both absent it stays "Mix_Pause", which is looked up earlier.
template <typename Function>
bool find(void* library, const char* name, Function& into, std::string& missing) {
    into = reinterpret_cast<Function>(dlsym(library, name));
    if (!into && missing.empty()) missing = name;
    return into != nullptr;
}

std::unique_ptr<MixerLibrary> load(const char* file) {
    // Never closed: the audio thread runs its code until the process ends.
    void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW binds the functions the library needs during dlopen, so an unresolved one fails
    // here and not at a first call in mid-game.
    if (!library) {
        // Read once into a variable, as dlerror clears its message when called.
        const char* why = dlerror();
        log("audio: cannot load the sound mixer (%s); playing silently", why ? why : file);
        return nullptr;
    }
    auto m = std::make_unique<MixerLibrary>();
    std::string missing;
    find(library, "Mix_Init", m->Init, missing);
    find(library, "Mix_Quit", m->Quit, missing);
    find(library, "Mix_OpenAudio", m->OpenAudio, missing);
    find(library, "Mix_CloseAudio", m->CloseAudio, missing);
    find(library, "Mix_QuerySpec", m->QuerySpec, missing);
    find(library, "Mix_AllocateChannels", m->AllocateChannels, missing);
    find(library, "Mix_LoadMUS", m->LoadMUS, missing);
    find(library, "Mix_FreeMusic", m->FreeMusic, missing);
    find(library, "Mix_PlayMusic", m->PlayMusic, missing);
    find(library, "Mix_HaltMusic", m->HaltMusic, missing);
    find(library, "Mix_PauseMusic", m->PauseMusic, missing);
    find(library, "Mix_ResumeMusic", m->ResumeMusic, missing);
    find(library, "Mix_PlayingMusic", m->PlayingMusic, missing);
    find(library, "Mix_PausedMusic", m->PausedMusic, missing);
    find(library, "Mix_VolumeMusic", m->VolumeMusic, missing);
    find(library, "Mix_LoadWAV_RW", m->LoadWAV_RW, missing);
    find(library, "Mix_QuickLoad_RAW", m->QuickLoad_RAW, missing);
    find(library, "Mix_FreeChunk", m->FreeChunk, missing);
    find(library, "Mix_PlayChannelTimed", m->PlayChannelTimed, missing);
    find(library, "Mix_HaltChannel", m->HaltChannel, missing);
    find(library, "Mix_Pause", m->Pause, missing);
    find(library, "Mix_Resume", m->Resume, missing);
    find(library, "Mix_Playing", m->Playing, missing);
    find(library, "Mix_Paused", m->Paused, missing);
    find(library, "Mix_Volume", m->Volume, missing);
    find(library, "Mix_SetPanning", m->SetPanning, missing);
    // Checked after all the lookups; one absent function rejects the whole table, though the
    // library stays open.
    if (!missing.empty()) {
        log("audio: the sound mixer %s has no %s; playing silently", file, missing.c_str());
        return nullptr;
    }
    return m;
}

#endif

}  // namespace

const MixerLibrary* loadMixerLibrary(const char* file) {
    // One load (and one log line) per file, whoever asks and however often.
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<MixerLibrary>> loaded;
    const std::lock_guard<std::mutex> lock(mutex);
    // A std::string cannot be made from a null pointer, so null shares the empty name's entry.
    const std::string key = file ? file : "";
    auto it = loaded.find(key);
    // A failed load is stored as a null entry too, so later calls return null without trying
    // again. Loading under the lock makes a second caller wait for the result instead of loading
    // twice.
    if (it == loaded.end()) it = loaded.emplace(key, load(key.c_str())).first;
    return it->second.get();
}

const MixerLibrary* mixerLibrary() {
    // Read on each call, so a changed value selects another entry; set but empty counts as unset.
    const char* chosen = std::getenv("BRAKKEL_MIXER_LIBRARY");
    return loadMixerLibrary(chosen && chosen[0] != '\0' ? chosen : kSystemMixer);
}

}  // namespace bk
