// Tile cutting: CutTiles on a 300-frame 320 x 200 animation, beside what the same work
// costs at least, all measured in the same run:
// - the one-pass floor: the container read whole, each frame run-length decoded once, its
//   12 tiles encoded by the plainest loop and appended to 12 containers in memory, the 12
//   files written once (same_bytes says whether they came out as the cut's own);
// - the file-system floor: only the writing of the cut's 12 containers, once;
// - ffmpeg cropping the same 300 frames into the same 12 series of PCX files (it neither
//   packs nor deletes).
// BM_CutGrowth cuts 50 to 3,000 frames: the time per frame and the most memory the cut adds.
// BM_CutBusy and BM_FfmpegCropBusy do the cut and ffmpeg's crop on 300 and 3,000 busy
// frames (short runs and a band of noise, about 48 KB a frame), where the encoding is most
// of the work.
// With ZAT_BENCH_WINDOW=1 the cut runs in a real window (the display in DISPLAY) instead of
// on the headless backend.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ZAT2/ZAT2.h"
#include "ZATPUZZL/animation.h"
#include "ZATPUZZL/puzzle/geometry.h"
#include "ZATPUZZL/puzzle/tiles.h"
#include "graphics/graphics.h"
#include "platform/display.h"
#include "platform/files/files.h"
#include "platform/host/headless_backend.h"
#include "platform/host/sdl_backend.h"

namespace fs = std::filesystem;
using zatpuzzl::kCells;

namespace {

constexpr int kFrames = 300;
constexpr int kDistinctFrames = 300;  // longer animations repeat these

std::unique_ptr<platform::Backend>& Backend() {
    static std::unique_ptr<platform::Backend> backend = []() -> std::unique_ptr<platform::Backend> {
        const char* window = std::getenv("ZAT_BENCH_WINDOW");
        if (window && std::string(window) == "1") {
            setenv("SDL_AUDIODRIVER", "dummy", 0);
            return std::make_unique<platform::SdlBackend>("ZAT puzzle cut bench");
        }
        return std::make_unique<platform::HeadlessBackend>();
    }();
    return backend;
}

fs::path Root() {
    static const fs::path root =
        fs::temp_directory_path() / ("zat-cut-bench-" + std::to_string(::getpid()));
    return root;
}

// A busy picture: runs of two and three pixels everywhere and a band of noise that moves,
// about 48 KB a frame once encoded.
void DrawBusyFrame(int f) {
    auto pixels = platform::Pixels();
    std::uint32_t noise = 0x9E3779B9u * std::uint32_t(f);
    const int band = (f * 7) % 200;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            std::uint8_t v;
            if (y >= band && y < band + 40) {
                noise = noise * 1664525u + 1013904223u;
                v = std::uint8_t((noise >> 24) % 0xC0);
            } else {
                const int run = 2 + ((y + f) & 1);
                v = std::uint8_t((x / run * 5 + y / 4 + f) % 0xBF);
            }
            pixels[size_t(y * 320 + x)] = v;
        }
}

// A picture with smooth areas and detail, as real animations have.
void DrawFrame(int f) {
    auto pixels = platform::Pixels();
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const double d = std::hypot(x - 160 - 60 * std::cos(f * 0.05), y - 100);
            pixels[size_t(y * 320 + x)] = std::uint8_t(int(d / 6 + f) % 64 + (x / 80) * 64);
        }
}

std::string FrameFile(int f) {
    char name[32];
    std::snprintf(name, sizeof name, "ANIM%05d.PCX", f);
    return name;
}

// The distinct frames as PCX files, made once: the smooth kind, or the busy one.
fs::path MakeFrameFiles(const char* name, void (*draw)(int)) {
    Backend();
    const fs::path d = Root() / name;
    fs::remove_all(d);
    fs::create_directories(d);
    platform::SetWorkingDirectory(d);
    graphics::DetectAdapter();
    graphics::SetMode320x200();
    for (int f = 1; f <= kDistinctFrames; ++f) {
        draw(f);
        graphics::SavePcx(0, 0, 319, 199, FrameFile(f));
    }
    return d;
}
const fs::path& FrameFiles(bool busy = false) {
    static const fs::path smooth = MakeFrameFiles("frames", DrawFrame);
    if (!busy) return smooth;
    static const fs::path noisy = MakeFrameFiles("busy-frames", DrawBusyFrame);
    return noisy;
}

// A folder of `frames` frame files, the distinct ones over and over, made once per length.
fs::path FrameSeries(int frames, bool busy) {
    const fs::path dir = Root() / ((busy ? "busy-series" : "series") + std::to_string(frames));
    if (fs::exists(dir)) return dir;
    const fs::path& source = FrameFiles(busy);
    fs::create_directories(dir);
    for (int f = 1; f <= frames; ++f)
        fs::create_hard_link(source / FrameFile((f - 1) % kDistinctFrames + 1), dir / FrameFile(f));
    return dir;
}

// A folder holding ANIM.ZAT of `frames` frames, made once per length.
fs::path Animation(int frames, bool busy = false) {
    const fs::path dir = Root() / ((busy ? "busy-anim" : "anim") + std::to_string(frames));
    if (fs::exists(dir / "ANIM.ZAT")) return dir;
    const fs::path series = FrameSeries(frames, busy);
    fs::create_directories(dir);
    for (int f = 1; f <= frames; ++f) fs::create_hard_link(series / FrameFile(f), dir / FrameFile(f));
    platform::SetWorkingDirectory(dir);
    zat2::PackFrames("ANIM", 5);
    for (int f = 1; f <= frames; ++f) fs::remove(dir / FrameFile(f));
    return dir;
}

// A fresh working folder with the animation where the game keeps it; returns it.
fs::path PrepareCut(int frames, bool busy = false) {
    const fs::path work = Root() / "work";
    fs::remove_all(work);
    fs::create_directories(work / "ANIM");
    fs::copy_file(Animation(frames, busy) / "ANIM.ZAT", work / "ANIM" / "ANIM.ZAT");
    platform::SetWorkingDirectory(work);
    graphics::SetMode640x480();
    return work;
}

// The folder, there and empty.
void Empty(const fs::path& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir);
}

std::string TileContainer(int cell) {
    char name[16];
    std::snprintf(name, sizeof name, "t%02d.ZAT", cell);
    return name;
}

std::vector<std::uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The cut's own 12 containers of 300 frames, made once.
const std::vector<std::vector<std::uint8_t>>& CutContainers() {
    static const std::vector<std::vector<std::uint8_t>> containers = [] {
        const fs::path work = PrepareCut(kFrames);
        zatpuzzl::CutTiles("ANIM", "ANIM.ZAT");
        std::vector<std::vector<std::uint8_t>> all;
        for (int cell = 0; cell < kCells; ++cell)
            all.push_back(ReadAll(work / "ANIM" / TileContainer(cell)));
        return all;
    }();
    return containers;
}

// The time of each pass of a benchmark's loop, for the median beside Google Benchmark's
// mean: on a machine others are using, one slow pass moves a mean of a few.
class PassTimes {
  public:
    void Start() { start_ = std::chrono::steady_clock::now(); }
    void Stop() {
        ms_.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_)
                .count());
    }
    void Report(benchmark::State& state) {
        if (ms_.empty()) return;
        std::sort(ms_.begin(), ms_.end());
        const std::size_t n = ms_.size();
        state.counters["median_ms"] = n % 2 ? ms_[n / 2] : (ms_[n / 2 - 1] + ms_[n / 2]) / 2;
        state.counters["min_ms"] = ms_.front();
    }

  private:
    std::chrono::steady_clock::time_point start_;
    std::vector<double> ms_;
};

void BM_CutTiles300Frames(benchmark::State& state) {
    PassTimes times;
    for (auto _ : state) {
        state.PauseTiming();
        PrepareCut(kFrames);
        state.ResumeTiming();
        times.Start();
        zatpuzzl::CutTiles("ANIM", "ANIM.ZAT");
        times.Stop();
    }
    times.Report(state);
}
BENCHMARK(BM_CutTiles300Frames)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- The one-pass floor, by the plainest code that writes the same containers ---

void PutWord(std::uint8_t* at, int value) {
    at[0] = std::uint8_t(value & 0xFF);
    at[1] = std::uint8_t((value >> 8) & 0xFF);
}

// The 128-byte header of an 8-bit run-length picture taken from a 640 x 480 screen.
void AppendHeader(std::vector<std::uint8_t>& out, int width, int height) {
    std::uint8_t h[128] = {0x0A, 5, 1, 8};
    PutWord(h + 8, width - 1);
    PutWord(h + 10, height - 1);
    PutWord(h + 12, 640);
    PutWord(h + 14, 480);
    h[65] = 1;
    PutWord(h + 66, width + (width & 1));
    PutWord(h + 68, 1);
    out.insert(out.end(), h, h + 128);
}

// Runs of 2 to 63 as a count and the value; a single byte of C0h or above behind C1h.
// `out` has room for 2n bytes; returns the end of what was written.
std::uint8_t* EncodeRow(std::uint8_t* out, const std::uint8_t* row, int n) {
    for (int i = 0; i < n;) {
        const std::uint8_t v = row[i];
        int run = 1;
        while (i + run < n && run < 63 && row[i + run] == v) ++run;
        if (run > 1 || v >= 0xC0) *out++ = std::uint8_t(0xC0 | run);
        *out++ = v;
        i += run;
    }
    return out;
}

void AppendField(std::vector<std::uint8_t>& out, std::size_t length) {
    char field[16];
    std::snprintf(field, sizeof field, "%-7zu", length);
    out.insert(out.end(), field, field + 7);
}

void OnePassCut(const fs::path& source, const fs::path& outDir) {
    // The container read whole.
    std::vector<std::uint8_t> in;
    {
        const int fd = ::open(source.c_str(), O_RDONLY);
        in.resize(std::size_t(::lseek(fd, 0, SEEK_END)));
        if (::pread(fd, in.data(), in.size(), 0) != ssize_t(in.size())) std::abort();
        ::close(fd);
    }
    const std::size_t magic = zat2::kMagic.size();
    std::array<std::uint8_t, 768> palette{};
    for (std::size_t i = 0; i < 768; ++i) palette[i] = std::uint8_t(in[magic + i] & 0xFC);

    std::vector<std::vector<std::uint8_t>> tiles(kCells);
    for (auto& t : tiles) {
        t.reserve(in.size() / 8);
        t.insert(t.end(), zat2::kMagic.begin(), zat2::kMagic.end());
        t.insert(t.end(), palette.begin(), palette.end());
    }
    std::vector<std::uint8_t> screen(320 * 200);
    std::vector<std::uint8_t> record;
    int frames = 0;
    for (std::size_t at = magic + 768; at + 7 <= in.size() && in[at] != '<';) {
        const std::size_t length = std::size_t(
            std::atol(std::string(in.begin() + long(at), in.begin() + long(at + 7)).c_str()));
        const std::uint8_t* p = in.data() + at + 7 + 128;
        const std::uint8_t* end = in.data() + at + 7 + length;
        const int perRow = p[66 - 128] | (p[67 - 128] << 8);
        // Decoded once, row after row, into a 320 x 200 picture.
        for (int y = 0; y < 200; ++y) {
            std::uint8_t* row = screen.data() + y * 320;
            for (int x = 0; x < perRow && p < end;) {
                std::uint8_t v = *p++;
                int count = 1;
                if ((v & 0xC0) == 0xC0) {
                    count = v & 0x3F;
                    v = *p++;
                }
                count = std::min(count, perRow - x);
                std::memset(row + x, v, std::size_t(std::min(count, std::max(0, 320 - x))));
                x += count;
            }
        }
        // Its 12 tiles encoded and appended.
        for (int cell = 0; cell < kCells; ++cell) {
            const int left = zatpuzzl::TileX(cell % zatpuzzl::kColumns);
            const int top = zatpuzzl::TileY(cell / zatpuzzl::kColumns);
            record.clear();
            AppendHeader(record, zatpuzzl::kTileWidth, zatpuzzl::kTileHeight);
            record.resize(128 + 2 * zatpuzzl::kTileWidth * zatpuzzl::kTileHeight + 1);
            std::uint8_t* out = record.data() + 128;
            for (int y = 0; y < zatpuzzl::kTileHeight; ++y)
                out = EncodeRow(out, screen.data() + (top + y) * 320 + left, zatpuzzl::kTileWidth);
            *out++ = 0x0C;  // the palette marker; the palette itself is the container's
            record.resize(std::size_t(out - record.data()));
            auto& t = tiles[std::size_t(cell)];
            AppendField(t, record.size());
            t.insert(t.end(), record.begin(), record.end());
            AppendField(t, record.size());
        }
        ++frames;
        at += 14 + length;
    }
    char count[16];
    std::snprintf(count, sizeof count, "%08d", frames);
    // The 12 containers written once.
    for (int cell = 0; cell < kCells; ++cell) {
        auto& t = tiles[std::size_t(cell)];
        t.insert(t.end(), zat2::kEndMarker.begin(), zat2::kEndMarker.end());
        t.insert(t.end(), count, count + 8);
        const int fd =
            ::open((outDir / TileContainer(cell)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::write(fd, t.data(), t.size()) != ssize_t(t.size())) std::abort();
        ::close(fd);
    }
}

void BM_OnePassFloor300Frames(benchmark::State& state) {
    const fs::path source = Animation(kFrames) / "ANIM.ZAT";
    const fs::path dir = Root() / "one-pass";
    PassTimes times;
    for (auto _ : state) {
        state.PauseTiming();
        Empty(dir);
        state.ResumeTiming();
        times.Start();
        OnePassCut(source, dir);
        times.Stop();
    }
    times.Report(state);
    bool same = true;
    for (int cell = 0; cell < kCells; ++cell)
        same = same && ReadAll(dir / TileContainer(cell)) == CutContainers()[std::size_t(cell)];
    state.counters["same_bytes"] = same;
}
BENCHMARK(BM_OnePassFloor300Frames)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FileSystemFloor12Containers(benchmark::State& state) {
    const auto& containers = CutContainers();
    const fs::path dir = Root() / "floor";
    std::size_t bytes = 0;
    PassTimes times;
    for (auto _ : state) {
        state.PauseTiming();
        Empty(dir);
        state.ResumeTiming();
        times.Start();
        for (int cell = 0; cell < kCells; ++cell) {
            const auto& c = containers[std::size_t(cell)];
            const int fd =
                ::open((dir / TileContainer(cell)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || ::write(fd, c.data(), c.size()) != ssize_t(c.size())) std::abort();
            ::close(fd);
            bytes += c.size();
        }
        times.Stop();
    }
    times.Report(state);
    state.counters["bytes"] = double(bytes) / double(state.iterations());
}
BENCHMARK(BM_FileSystemFloor12Containers)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ffmpeg cropping `frames` frame files of a series into the 12 tile series.
void FfmpegCrop(benchmark::State& state, const fs::path& frames, int count) {
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
        state.SkipWithError("ffmpeg is not installed (scripts/setup.sh bench installs it)");
        return;
    }
    std::string graph = "[0:v]split=12";
    for (int k = 0; k < kCells; ++k) graph += "[s" + std::to_string(k) + "]";
    std::string maps;
    for (int k = 0; k < kCells; ++k) {
        char crop[96];
        std::snprintf(crop, sizeof crop, ";[s%d]crop=78:65:%d:%d[o%d]", k,
                      zatpuzzl::TileX(k % zatpuzzl::kColumns),
                      zatpuzzl::TileY(k / zatpuzzl::kColumns), k);
        graph += crop;
        char map[96];
        std::snprintf(map, sizeof map, " -map '[o%d]' -c:v pcx out/t%02d%%05d.pcx", k, k);
        maps += map;
    }
    const std::string command = "cd '" + frames.string() +
                                "' && ffmpeg -loglevel error -y -start_number 1 -i ANIM%05d.PCX "
                                "-frames:v " +
                                std::to_string(count) + " -filter_complex '" + graph + "'" + maps;
    PassTimes times;
    for (auto _ : state) {
        state.PauseTiming();
        Empty(frames / "out");
        state.ResumeTiming();
        times.Start();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        times.Stop();
    }
    times.Report(state);
    std::size_t made = 0;
    for (const auto& e : fs::directory_iterator(frames / "out")) made += e.is_regular_file();
    fs::remove_all(frames / "out");
    state.counters["files"] = double(made);
}

void BM_FfmpegCrop300Frames(benchmark::State& state) {
    FfmpegCrop(state, FrameFiles(), kFrames);
}
BENCHMARK(BM_FfmpegCrop300Frames)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The cut and ffmpeg's crop on range(0) busy frames.
void BM_CutBusy(benchmark::State& state) {
    const int frames = int(state.range(0));
    PassTimes times;
    for (auto _ : state) {
        state.PauseTiming();
        PrepareCut(frames, true);
        state.ResumeTiming();
        times.Start();
        zatpuzzl::CutTiles("ANIM", "ANIM.ZAT");
        times.Stop();
    }
    times.Report(state);
    state.counters["frame_kb"] =
        double(fs::file_size(Animation(frames, true) / "ANIM.ZAT")) / frames / 1024;
}
BENCHMARK(BM_CutBusy)->Arg(300)->Arg(3000)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegCropBusy(benchmark::State& state) {
    const int frames = int(state.range(0));
    FfmpegCrop(state, FrameSeries(frames, true), frames);
}
BENCHMARK(BM_FfmpegCropBusy)->Arg(300)->Arg(3000)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// A field of /proc/self/status, in kB.
long StatusKB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::atol(line.c_str() + n + 1);
    return -1;
}

// One cut of range(0) frames: the time per frame, and the peak memory above what the
// process held before (the high-water mark is reset to the present first). Each length
// is cut in a process of its own (--benchmark_filter=BM_CutGrowth/N/), so that no memory
// freed by an earlier cut hides what this one takes.
void BM_CutGrowth(benchmark::State& state) {
    const int frames = int(state.range(0));
    double seconds = 0;
    long added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PrepareCut(frames);
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = StatusKB("VmRSS");
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        zatpuzzl::CutTiles("ANIM", "ANIM.ZAT");
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        added = StatusKB("VmHWM") - before;
    }
    state.counters["ms_per_frame"] = 1000 * seconds / frames;
    state.counters["peak_added_kb"] = double(added);
}
BENCHMARK(BM_CutGrowth)
    ->Arg(50)
    ->Arg(300)
    ->Arg(1000)
    ->Arg(3000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Backend().reset();
    std::error_code ec;
    fs::remove_all(Root(), ec);
    return 0;
}
