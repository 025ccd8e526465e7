// audio_device.cpp — the sound card: one float stereo device whose thread
// feeds on the mixer. Without a device sounds simply do not play. The device
// is closed before the process's static data goes, on every way out.
#include <cstdlib>

#include "platform/providers/sdl/sdl_state.h"

namespace sdl_provider {

namespace {

SDL_AudioDeviceID device = 0;

void SDLCALL audio_callback(void*, Uint8* stream, int len) {
    mixer_render(reinterpret_cast<float*>(stream), len / int(2 * sizeof(float)));
}

// Registered once the device runs: an exit from anywhere (a return from main,
// exit()) closes it before the mixer's data is destroyed.
void close_audio_at_exit() { close_audio_device(); }

}  // namespace

// Stops the audio thread: from here on nothing reads the mixer's data.
void close_audio_device() {
    if (!device) return;
    SDL_CloseAudioDevice(device);  // waits for the callback to finish
    device = 0;
}

}  // namespace sdl_provider

using namespace sdl_provider;

void provider_audio_start() {
    if (device) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;  // no audio: sounds do not play
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = audio_callback;
    SDL_AudioSpec have{};
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!device) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    static const bool closes_at_exit = std::atexit(close_audio_at_exit) == 0;
    (void)closes_at_exit;
    mixer_open(have.freq);
    SDL_PauseAudioDevice(device, 0);
}

void provider_audio_stop() {
    if (!device) return;
    close_audio_device();
    mixer_close();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void provider_audio_lock() {
    if (device) SDL_LockAudioDevice(device);
}

void provider_audio_unlock() {
    if (device) SDL_UnlockAudioDevice(device);
}
