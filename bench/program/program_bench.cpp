// The game binary as its players meet it, in a real window on a virtual X display, beside
// a small SDL program (sdl_floor.cpp) doing the least the same job takes, and a plain Xlib
// window (xlib_floor.cpp) doing the least any window does:
// - start to the first lit frame on the screen, the median, least and most of several
//   runs, for the game's title and for each floor's first frame, watched through the X
//   DAMAGE extension rather than by reading the screen over and over;
// - a Type 1 game watched for BENCH_PLAY_SECONDS (60 by default) while the floor presents
//   a changing picture at 10 Hz on the same display: the share of a core each takes, and
//   the bytes the game has written to disk meanwhile (write_bytes of /proc/PID/io);
// - the share of a core the menu takes while it waits, and the most memory the game holds
//   over a scripted game (title, menu, registering and cutting a demo animation, a Type 1
//   board, Esc, the exit screen).
// Working folders go under BENCH_WORK (a disk, so that written bytes are counted), else the
// temporary folder.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/window/x11_session.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

bool AnyLit(const windowtest::Shot& shot) {
    for (auto p : shot.rgb)
        if (p != 0) return true;
    return false;
}

bool ShowsMenu(const windowtest::Shot& shot) {
    bool white = false, blue = false;
    for (auto p : shot.rgb) {
        white |= p == 0xFFFFFF;
        blue |= p == 0x5555FF;
    }
    return white && blue;
}

// User and system time of a process, in seconds.
double CpuOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stod(field);
        if (i == 15) stime = std::stod(field);
    }
    return (utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

template <typename Test>
bool WaitFor(windowtest::X11Session& x, unsigned long window, double seconds, Test test) {
    const auto start = Clock::now();
    while (Seconds(Clock::now() - start) < seconds) {
        if (auto shot = x.Screenshot(window); shot && test(*shot)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// A number from the environment, or `otherwise` when it is not set.
double EnvNumber(const char* name, double otherwise) {
    const char* text = std::getenv(name);
    return text && *text ? std::atof(text) : otherwise;
}

// Starts the session's display; false (the benchmark skipped) when it cannot.
bool StartDisplay(windowtest::X11Session& x, benchmark::State& state) {
    if (!x.available()) {
        state.SkipWithError(x.whyNot().c_str());
        return false;
    }
    if (!x.Start()) {
        state.SkipWithError("the virtual display did not start");
        return false;
    }
    return true;
}

// A fresh folder with the title pictures and the demo animations.
std::optional<fs::path> PrepareWork(const std::string& name) {
    const char* base = std::getenv("BENCH_WORK");
    const fs::path work = fs::path(base && *base ? base : fs::temp_directory_path().c_str()) /
                          (name + "-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    const std::string prepare = std::string(MAKE_TITLE_BINARY) + " '" + work.string() + "' && " +
                                MAKE_DEMO_BINARY + " '" + work.string() + "' >/dev/null";
    if (std::system(prepare.c_str()) != 0) return std::nullopt;
    return work;
}

// Watches the display for the first lit pixel of a window with a given title without
// asking the server over and over: a connection of its own waits on its socket for the
// server's own news. The root window's substructure tells when a top-level window is mapped
// (Xvfb runs no window manager), and a DAMAGE object on the root window, reporting every
// rectangle drawn anywhere on the screen, tells when something was drawn; only then, and
// only that rectangle within the watched window, is read back to see whether it is lit.
class FirstFrameWatch {
  public:
    explicit FirstFrameWatch(const std::string& display) : d_(XOpenDisplay(display.c_str())) {
        int error = 0;
        if (!d_ || !XDamageQueryExtension(d_, &damageEvent_, &error)) return;
        XSelectInput(d_, DefaultRootWindow(d_), SubstructureNotifyMask);
        damage_ = XDamageCreate(d_, DefaultRootWindow(d_), XDamageReportRawRectangles);
        XSync(d_, False);
    }
    ~FirstFrameWatch() {
        if (damage_) XDamageDestroy(d_, damage_);
        if (d_) XCloseDisplay(d_);
    }
    bool ok() const { return damage_ != 0; }

    // Seconds from `started` to the first lit frame, or a negative number after `limit`.
    double Wait(const std::string& title, Clock::time_point started, double limit) {
        Window target = 0;
        XRectangle area{};
        std::vector<Window> untitled;  // mapped before their title was set
        while (Seconds(Clock::now() - started) < limit) {
            if (!XPending(d_)) {
                pollfd socket{ConnectionNumber(d_), POLLIN, 0};
                ::poll(&socket, 1, 50);
                continue;
            }
            XEvent event;
            XNextEvent(d_, &event);
            const auto seen = Clock::now();
            if (event.type == MapNotify && !target) {
                if (windowtest::TitleOf(d_, event.xmap.window) == title) {
                    target = event.xmap.window;
                    area = Area(target);
                } else {
                    untitled.push_back(event.xmap.window);
                }
            } else if (event.type == damageEvent_ + XDamageNotify) {
                const auto& damaged = reinterpret_cast<const XDamageNotifyEvent&>(event);
                if (!target) {
                    for (Window w : untitled)
                        if (windowtest::TitleOf(d_, w) == title) {
                            target = w;
                            area = Area(target);
                        }
                }
                if (target && Lit(Intersect(area, damaged.area))) return Seconds(seen - started);
            }
        }
        return -1;
    }

    // Throws away what the server said about earlier programs.
    void Drain() {
        XSync(d_, False);
        while (XPending(d_)) {
            XEvent event;
            XNextEvent(d_, &event);
        }
    }

    // Whether a window with this title is still on the display.
    bool Shown(const std::string& title) {
        Window root, parent, *children = nullptr;
        unsigned int count = 0;
        bool found = false;
        if (!XQueryTree(d_, DefaultRootWindow(d_), &root, &parent, &children, &count)) return false;
        for (unsigned int i = 0; i < count && !found; ++i) {
            XWindowAttributes a;
            // The game's title is set as UTF-8, which plain WM_NAME readers do not see.
            found = XGetWindowAttributes(d_, children[i], &a) && a.map_state == IsViewable &&
                    windowtest::TitleOf(d_, children[i]) == title;
        }
        if (children) XFree(children);
        return found;
    }

  private:
    XRectangle Area(Window w) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d_, w, &a)) return {};
        return {short(a.x), short(a.y), (unsigned short)a.width, (unsigned short)a.height};
    }
    static XRectangle Intersect(const XRectangle& a, const XRectangle& b) {
        const int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
        const int right = std::min(a.x + a.width, b.x + b.width);
        const int bottom = std::min(a.y + a.height, b.y + b.height);
        if (right <= left || bottom <= top) return {};
        return {short(left), short(top), (unsigned short)(right - left),
                (unsigned short)(bottom - top)};
    }
    // Whether any pixel of this part of the screen is not black.
    bool Lit(const XRectangle& r) {
        if (!r.width || !r.height) return false;
        XImage* image = XGetImage(d_, DefaultRootWindow(d_), r.x, r.y, r.width, r.height,
                                  AllPlanes, ZPixmap);
        if (!image) return false;
        bool lit = false;
        for (int y = 0; y < image->height && !lit; ++y) {
            const char* rowStart = image->data + std::ptrdiff_t(y) * image->bytes_per_line;
            for (int x = 0; x < image->width && !lit; ++x)
                lit = image->bits_per_pixel == 32
                          ? (reinterpret_cast<const std::uint32_t*>(rowStart)[x] & 0xFFFFFFu) != 0
                          : XGetPixel(image, x, y) != 0;
        }
        XDestroyImage(image);
        return lit;
    }
    Display* d_;
    int damageEvent_ = 0;
    Damage damage_ = 0;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Ends the session's program and waits until its window has left the display.
void EndProgram(windowtest::X11Session& x, FirstFrameWatch& watch, const std::string& title) {
    ::kill(x.pid(), SIGKILL);
    x.WaitForExit(10);
    for (int i = 0; i < 2000 && watch.Shown(title); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    watch.Drain();
}

// Start to the first lit frame, BENCH_STARTS times (21 by default) for the game, the SDL
// floor and the Xlib floor in turn on one display.
void BM_StartToFirstFrame(benchmark::State& state) {
    const int runs = std::max(10, int(EnvNumber("BENCH_STARTS", 21)));
    for (auto _ : state) {
        windowtest::X11Session x;
        if (!StartDisplay(x, state)) return;
        FirstFrameWatch watch(x.display());
        const auto work = PrepareWork("zat-start-bench");
        if (!watch.ok() || !work) {
            state.SkipWithError(
                "no connection to the display, no DAMAGE extension on it, or no demo content");
            return;
        }
        std::map<std::string, std::vector<double>> ms;
        for (int run = 0; run < runs; ++run) {
            for (const auto& [who, binary, title] :
                 {std::tuple<std::string, std::string, std::string>{"game", ZATPUZZLE_BINARY,
                                                                    "ZAT puzzle"},
                  {"sdl", SDL_FIRST_FRAME_BINARY, "SDL floor"},
                  {"xlib", XLIB_FLOOR_BINARY, "Xlib floor"}}) {
                const auto started = Clock::now();
                x.Launch(binary, *work, *work / "stderr.txt");
                const double seconds = watch.Wait(title, started, 20);
                EndProgram(x, watch, title);
                if (seconds < 0) {
                    state.SkipWithError((who + ": no lit frame within 20 s").c_str());
                    return;
                }
                ms[who].push_back(1000 * seconds);
            }
        }
        state.counters["runs"] = runs;
        for (const auto& [who, values] : ms) {
            state.counters[who + "_median_ms"] = Median(values);
            state.counters[who + "_min_ms"] = *std::min_element(values.begin(), values.end());
            state.counters[who + "_max_ms"] = *std::max_element(values.begin(), values.end());
        }
        fs::remove_all(*work);
    }
}
BENCHMARK(BM_StartToFirstFrame)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// One field of /proc/PID/io.
long long IoField(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/io");
    std::string name;
    long long number = 0;
    while (in >> name >> number)
        if (name == field + ":") return number;
    return -1;
}

// From the title to the menu.
bool ToMenu(windowtest::X11Session& x, unsigned long window) {
    if (!WaitFor(x, window, 10, AnyLit)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    x.Key(window, "space");
    return WaitFor(x, window, 10, ShowsMenu);
}

// From the menu to a Type 1 board: the first animation listed, registered as "Bench" and
// cut.
void MenuToBoard(windowtest::X11Session& x, unsigned long window) {
    x.Key(window, "1 Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    x.Key(window, "1 Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    x.Type(window, "Bench");
    x.Key(window, "Return");
    std::this_thread::sleep_for(std::chrono::seconds(8));
}

// A game in a real window watched for a while, beside the floor presenting at 10 Hz.
void BM_PlayingBesideTheFloor(benchmark::State& state) {
    const double seconds = std::max(1.0, EnvNumber("BENCH_PLAY_SECONDS", 60));
    for (auto _ : state) {
        windowtest::X11Session x;
        if (!StartDisplay(x, state)) return;
        const auto work = PrepareWork("zat-play-bench");
        if (!work) {
            state.SkipWithError("the demo content could not be made");
            return;
        }
        // The session keeps one program as its own: the floor is started first and ended
        // here, the game second, so that the game's window lies on top of the floor's and
        // its screenshots show the game (the floor presents all the same).
        x.Launch(SDL_10HZ_BINARY, *work, *work / "floor-stderr.txt");
        const pid_t floor = x.pid();
        if (!x.WaitForWindow("SDL floor", 20)) {
            state.SkipWithError("the floor's window did not show");
            return;
        }
        x.Launch(ZATPUZZLE_BINARY, *work, *work / "stderr.txt");
        const pid_t game = x.pid();
        const unsigned long window = x.WaitForWindow("ZAT puzzle", 20);
        const bool playing = window && ToMenu(x, window);
        if (playing) MenuToBoard(x, window);
        // The board plays: the picture changes and it is not the menu.
        const auto before = x.Screenshot(window);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto after = x.Screenshot(window);
        if (!playing || !before || !after || before->rgb == after->rgb || ShowsMenu(*after)) {
            ::kill(floor, SIGKILL);
            ::waitpid(floor, nullptr, 0);
            state.SkipWithError("the game board or the floor did not show");
            return;
        }

        const double gameCpu = CpuOf(game), floorCpu = CpuOf(floor);
        const long long written = IoField(game, "write_bytes");
        const long long calls = IoField(game, "syscw");
        const auto from = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const double wall = Seconds(Clock::now() - from);
        state.counters["game_cpu_percent"] = 100 * (CpuOf(game) - gameCpu) / wall;
        state.counters["floor_cpu_percent"] = 100 * (CpuOf(floor) - floorCpu) / wall;
        state.counters["game_write_bytes"] = double(IoField(game, "write_bytes") - written);
        state.counters["game_write_calls"] = double(IoField(game, "syscw") - calls);
        state.counters["seconds"] = wall;

        ::kill(floor, SIGKILL);
        ::waitpid(floor, nullptr, 0);
        fs::remove_all(*work);
    }
}
BENCHMARK(BM_PlayingBesideTheFloor)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_GameInARealWindow(benchmark::State& state) {
    for (auto _ : state) {
        windowtest::X11Session x;
        if (!StartDisplay(x, state)) return;
        const auto prepared = PrepareWork("zat-program-bench");
        if (!prepared) {
            state.SkipWithError("the demo content could not be made");
            return;
        }
        const fs::path work = *prepared;
        x.Launch(ZATPUZZLE_BINARY, work, work / "stderr.txt");
        const unsigned long window = x.WaitForWindow("ZAT puzzle", 20);
        if (!window || !ToMenu(x, window)) {
            state.SkipWithError("the title or the menu never showed");
            return;
        }

        // The menu, waiting for an answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const double cpuBefore = CpuOf(x.pid());
        const auto idleFrom = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        state.counters["menu_cpu_percent"] =
            100 * (CpuOf(x.pid()) - cpuBefore) / Seconds(Clock::now() - idleFrom);

        // A game and a few moves.
        MenuToBoard(x, window);
        for (const char* keys :
             {"Right", "Down", "space", "Right", "space", "Left", "Down", "space", "Up", "space"}) {
            x.Key(window, keys);
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        x.Key(window, "Escape");
        if (!WaitFor(x, window, 10, ShowsMenu)) {
            state.SkipWithError("the menu did not come back after the game");
            return;
        }
        x.Key(window, "3 Return");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        x.Key(window, "space");
        long peakKB = 0;
        const auto code = x.WaitForExit(20, &peakKB);
        if (!code || *code != 0) {
            state.SkipWithError("the game did not end cleanly");
            return;
        }
        state.counters["peak_rss_mb"] = double(peakKB) / 1024.0;
        fs::remove_all(work);
    }
}
BENCHMARK(BM_GameInARealWindow)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
