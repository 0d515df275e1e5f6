// The least an SDL program does to show what the game shows, as the yardstick the game
// binary is measured against: a window of the game's size and renderer, showing a
// 320 x 200 picture of 256 colours through a palette, scaled to the window. Built twice:
//   sdl-floor-first-frame   presents one lit frame at once, then waits to be closed
//   sdl-floor-10hz          (TEN_HERTZ) presents a changed picture ten times a second
#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

struct Floor {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    std::array<std::uint32_t, 256> palette{};
    std::vector<std::uint8_t> picture = std::vector<std::uint8_t>(kWidth * kHeight);

    bool Open() {
        // The game's own choices: no smoothing, SDL's software renderer.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
        SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
        window = SDL_CreateWindow("SDL floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960,
                                  720, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window) return false;
        renderer = SDL_CreateRenderer(window, -1, 0);
        if (!renderer) return false;
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    kWidth, kHeight);
        for (int i = 0; i < 256; ++i)
            palette[std::size_t(i)] = 0xFF000000u | std::uint32_t(i) << 16 |
                                      std::uint32_t(255 - i) << 8 | std::uint32_t(i / 2 + 64);
        return texture != nullptr;
    }

    // A new picture, through the palette into the texture, and onto the screen.
    void Show(int frame) {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                picture[std::size_t(y * kWidth + x)] = std::uint8_t((x + y + frame * 3) & 0xFF);
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return;
        for (int y = 0; y < kHeight; ++y) {
            auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) +
                                                         std::ptrdiff_t(y) * pitch);
            for (int x = 0; x < kWidth; ++x) out[x] = palette[picture[std::size_t(y * kWidth + x)]];
        }
        SDL_UnlockTexture(texture);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    }

    // False once the window was closed.
    bool Poll() {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT) return false;
        return true;
    }
};

}  // namespace

int main() {
#ifdef TEN_HERTZ
    const bool tenHertz = true;
#else
    const bool tenHertz = false;
#endif
    Floor floor;
    if (!floor.Open()) {
        SDL_Log("sdl-floor: %s", SDL_GetError());
        return 1;
    }
    floor.Show(0);
    if (!tenHertz) {
        SDL_Event event;
        while (SDL_WaitEvent(&event) && event.type != SDL_QUIT) {
        }
    } else {
        Uint64 next = SDL_GetTicks64();
        for (int frame = 1; floor.Poll(); ++frame) {
            next += 100;
            const Uint64 now = SDL_GetTicks64();
            if (next > now) SDL_Delay(Uint32(next - now));
            floor.Show(frame);
        }
    }
    SDL_Quit();
    return 0;
}
