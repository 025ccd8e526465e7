// audio.cpp — WebAudio through SDL: one float stereo device whose callback
// (run by the browser between the program's turns) feeds on the mixer.
// Browsers keep the audio context suspended until the reader taps or presses
// a key; the page resumes it then (web_pre.js). Without audio sounds simply do not play.
#include "platform/providers/web/web_state.h"

namespace {

SDL_AudioDeviceID device = 0;

void SDLCALL audio_callback(void*, Uint8* stream, int len) {
    mixer_render(reinterpret_cast<float*>(stream), len / int(2 * sizeof(float)));
}

}  // namespace

void provider_audio_start() {
    if (device) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 2048;  // the callback runs on the page's one thread: room for a busy turn
    want.callback = audio_callback;
    SDL_AudioSpec have{};
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!device) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    mixer_open(have.freq);
    SDL_PauseAudioDevice(device, 0);
}

void provider_audio_stop() {
    if (!device) return;
    SDL_CloseAudioDevice(device);
    device = 0;
    mixer_close();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// One thread: the callback never runs while the program does.
void provider_audio_lock() {}
void provider_audio_unlock() {}
