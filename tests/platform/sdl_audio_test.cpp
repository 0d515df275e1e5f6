// The beep's audio device, opened on the first beep: on a machine whose sound system has
// complaints to make (no sound card), none of them reaches the terminal.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/host/sdl_audio.h"

namespace {

// What `body`, run in a child process, writes to its standard error.
std::string StandardErrorOf(const std::function<void()>& body) {
    int ends[2];
    if (::pipe(ends) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        ::dup2(ends[1], 2);
        body();
        SDL_Quit();
        ::_exit(0);
    }
    ::close(ends[1]);
    std::string text;
    char buffer[512];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(got));
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return text;
}

TEST(SdlAudioTest, TheFirstBeepOpensTheDeviceWithoutAWordOnTheTerminal) {
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    const std::string plain = StandardErrorOf([] {
        SDL_Init(SDL_INIT_AUDIO);
        SDL_AudioSpec want{}, have{};
        want.freq = 22050;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    });
    unsetenv("SDL_AUDIODRIVER");
    if (plain.empty()) GTEST_SKIP() << "the sound system here opens without complaints";

    setenv("SDL_AUDIODRIVER", "alsa", 1);
    const std::string beeped = StandardErrorOf([] {
        platform::SdlBeeper beeper;
        beeper.Beep();
        beeper.Beep();
    });
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(beeped, "") << "what the plain open printed:\n" << plain;
}

}  // namespace
