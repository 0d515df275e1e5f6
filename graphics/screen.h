// The screen state the drawing operations clip against; internal to the graphics layer.
#pragma once

#include <cstdint>

namespace graphics {

enum class ScreenMode { Text, Mode320x200, Mode640x480 };

struct ScreenState {
    ScreenMode mode = ScreenMode::Text;
    int maxX = 0;
    int maxY = 0;
    int width = 0;  // written into saved PCX headers
    int height = 0;
    int bytesPerRow = 0;
    // The clipping window, inclusive; every mode set makes it the whole screen.
    int clipLeft = 0;
    int clipTop = 0;
    int clipRight = 0;
    int clipBottom = 0;
};

const ScreenState& Screen();

// Combines a drawn pixel with the one on the screen by the raster operation.
inline std::uint8_t Combine(int mode, std::uint8_t screen, std::uint8_t drawn) {
    switch (mode) {
        case 0:
            return screen;
        case 1:
            return drawn;
        case 2:
            return std::uint8_t(screen ^ drawn);
        case 3:
            return std::uint8_t(screen | drawn);
        default:
            return std::uint8_t(screen & drawn);
    }
}

// Tests start each case with an adapter that has not been detected yet.
void ForgetAdapterForTesting();

}  // namespace graphics
