#include "platform/host/sdl_audio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <vector>

namespace platform {

namespace {

constexpr int kBeepRate = 22050;
constexpr int kBeepHz = 800;

// The sound library's error handler takes the place of its printing to standard error.
extern "C" void IgnoreSoundLibraryError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void QuietSoundLibrary() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    // SDL may link the library or load it later; loading it here first gives SDL the same
    // instance, so the handler holds either way. The handle is kept for the program's life.
    static void* const library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) return;
    if (auto set = reinterpret_cast<SetHandler>(dlsym(library, "snd_lib_error_set_handler")))
        set(&IgnoreSoundLibraryError);
}

SdlBeeper::~SdlBeeper() {
    Close();
}

void SdlBeeper::Close() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
}

bool SdlBeeper::Open() {
    if (tried_) return device_ != 0;
    tried_ = true;
    QuietSoundLibrary();
    // No audio device only means a silent beep.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{}, have{};
    want.freq = kBeepRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
    return device_ != 0;
}

void SdlBeeper::Beep() {
    if (!Open()) return;
    // Keys held down must not pile up a long queue of beeps.
    if (SDL_GetQueuedAudioSize(device_) > kBeepRate / 10 * sizeof(Sint16)) return;
    const int samples = kBeepRate / 4;
    const int halfPeriod = kBeepRate / (2 * kBeepHz);
    std::vector<Sint16> wave(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i) wave[size_t(i)] = ((i / halfPeriod) & 1) ? 3000 : -3000;
    SDL_QueueAudio(device_, wave.data(), Uint32(wave.size() * sizeof(Sint16)));
}

}  // namespace platform
