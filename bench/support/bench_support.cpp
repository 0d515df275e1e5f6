#include "bench/support/bench_support.h"

#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/display.h"

namespace benchsupport {

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void DrawFrame(int t) {
    const auto pixels = platform::Pixels();
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const double v = std::sin(x / 23.0 + t * 0.4) + std::sin(y / 17.0 - t * 0.3) +
                             std::sin((x + y) / 31.0 + t * 0.2);
            int c = int((v + 3.0) * 42.0);
            if (((x * 7 + y * 13 + t) % 11) == 0) c ^= 0x55;
            pixels[std::size_t(y * 320 + x)] = std::uint8_t(c & 0xFF);
        }
}

void PrepareWindowDrivers() {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

}  // namespace benchsupport
