// The cheapest lit window there is, as the lowest yardstick of a start: a plain Xlib window
// of the game's size that puts one lit picture into itself as soon as it is shown, then
// waits to be closed. No toolkit, no renderer: what the X server itself costs.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main() {
    constexpr unsigned kWidth = 960, kHeight = 720;
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "xlib-floor: no display\n");
        return 1;
    }
    const int screen = DefaultScreen(d);
    const Window w =
        XCreateSimpleWindow(d, RootWindow(d, screen), int(DisplayWidth(d, screen) - kWidth) / 2,
                            int(DisplayHeight(d, screen) - kHeight) / 2, kWidth, kHeight, 0,
                            BlackPixel(d, screen), BlackPixel(d, screen));
    XStoreName(d, w, "Xlib floor");
    XSelectInput(d, w, ExposureMask);
    XMapWindow(d, w);

    // A 32-bit picture for the server's usual 24-bit visual; the image owns its pixels.
    Visual* visual = DefaultVisual(d, screen);
    const int depth = DefaultDepth(d, screen);
    auto* pixels = static_cast<std::uint32_t*>(std::malloc(std::size_t(kWidth) * kHeight * 4));
    for (unsigned y = 0; y < kHeight; ++y)
        for (unsigned x = 0; x < kWidth; ++x)
            pixels[y * kWidth + x] = (x * 255 / kWidth) << 16 | (y * 255 / kHeight) << 8 | 0x40;
    XImage* image = XCreateImage(d, visual, unsigned(depth), ZPixmap, 0,
                                 reinterpret_cast<char*>(pixels), kWidth, kHeight, 32, 0);
    const GC gc = DefaultGC(d, screen);
    for (XEvent event;;) {
        XNextEvent(d, &event);
        if (event.type == Expose && event.xexpose.count == 0) {
            XPutImage(d, w, gc, image, 0, 0, 0, 0, kWidth, kHeight);
            XFlush(d);
        }
    }
}
