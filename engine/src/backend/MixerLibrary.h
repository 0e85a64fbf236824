#pragma once
// SDL_mixer's functions, from the library loaded when the audio device opens rather than at
// process start: the mixer and its codecs (and theirs) are about forty shared libraries, whose
// loading would otherwise come before the first frame. The page links the mixer in.
#include <SDL_mixer.h>

namespace bk {

struct MixerLibrary {
    decltype(&::Mix_Init) Init;
    decltype(&::Mix_Quit) Quit;
    decltype(&::Mix_OpenAudio) OpenAudio;
    decltype(&::Mix_CloseAudio) CloseAudio;
    decltype(&::Mix_QuerySpec) QuerySpec;
    decltype(&::Mix_AllocateChannels) AllocateChannels;
    decltype(&::Mix_LoadMUS) LoadMUS;
    decltype(&::Mix_FreeMusic) FreeMusic;
    decltype(&::Mix_PlayMusic) PlayMusic;
    decltype(&::Mix_HaltMusic) HaltMusic;
    decltype(&::Mix_PauseMusic) PauseMusic;
    decltype(&::Mix_ResumeMusic) ResumeMusic;
    decltype(&::Mix_PlayingMusic) PlayingMusic;
    decltype(&::Mix_PausedMusic) PausedMusic;
    decltype(&::Mix_VolumeMusic) VolumeMusic;
    decltype(&::Mix_LoadWAV_RW) LoadWAV_RW;
    decltype(&::Mix_QuickLoad_RAW) QuickLoad_RAW;
    decltype(&::Mix_FreeChunk) FreeChunk;
    decltype(&::Mix_PlayChannelTimed) PlayChannelTimed;
    decltype(&::Mix_HaltChannel) HaltChannel;
    decltype(&::Mix_Pause) Pause;
    decltype(&::Mix_Resume) Resume;
    decltype(&::Mix_Playing) Playing;
    decltype(&::Mix_Paused) Paused;
    decltype(&::Mix_Volume) Volume;
    decltype(&::Mix_SetPanning) SetPanning;
};

// The library named `file` with every function above, or null (said in the log: the file is
// missing, one of the libraries it needs is, or it lacks a function). Loaded once and kept.
const MixerLibrary* loadMixerLibrary(const char* file);

// The game's mixer: the system's SDL_mixer, or the file BRAKKEL_MIXER_LIBRARY names. The first
// call loads it; null when it cannot be loaded (the game then plays silently).
const MixerLibrary* mixerLibrary();

}  // namespace bk
