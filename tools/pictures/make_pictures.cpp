// make-pictures DIR OUT: plays the whole game on the headless backend in DIR, which holds the
// title screen and the two demo animations as make-title and make-demo write them, with keys
// handed over as each screen comes up, and saves what the window shows as PNG files in OUT:
// the title, the menu, the chooser, a Type 1 board with the cursor and a marked tile, the
// completion after the board is solved, and a Type 2 board with a highlighted row.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "ZATPUZZL/main.h"
#include "ZATPUZZL/puzzle/board.h"
#include "ZATPUZZL/puzzle/geometry.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/files/files.h"
#include "platform/host/headless_backend.h"
#include "platform/keyboard.h"
#include "platform/testing/png.h"
#include "tools/options/tool_options.h"
#include "tools/solve/solve_keys.h"

namespace {

namespace fs = std::filesystem;

const std::string kEnter = "\r";
const std::string kEsc = "\x1b";
const std::string kSpace = " ";
const std::string kRight{'\0', platform::kScanRight};
const std::string kDown{'\0', platform::kScanDown};

// The same shuffle every time, so that the pictures change only when the game does.
constexpr std::uint64_t kSeed = 1996;
// The completion is shown this many frames after the full animation took over.
constexpr int kCompletionFrame = 12;
// Virtual seconds after which the run is given up: a screen that never came.
constexpr double kTimeLimit = 3600;

std::string RowText(int row) {
    std::string s;
    for (int c = 1; c <= platform::TextColumns(); ++c) s += char(platform::CellAt(row, c).ch);
    return s;
}

bool OnMenuScreen() {
    return platform::CurrentVideoMode() == platform::VideoMode::Menu640x480x16;
}
bool InGame() {
    return platform::CurrentVideoMode() == platform::VideoMode::Graphics320x200;
}

bool MenuUp() {
    return OnMenuScreen() && RowText(3).rfind("Please choose", 0) == 0;
}
bool ChooserUp() {
    return OnMenuScreen() && RowText(3).substr(4, 4) == " 1) ";
}
bool TitleAsked() {
    return OnMenuScreen() &&
           RowText(22).find("what would you like to call it?") != std::string::npos;
}

// The number the chooser lists `name` under, as the keys that type it; empty when it is
// not listed. Entries stand in two columns of the panel.
std::vector<std::string> EntryKeys(const std::string& name) {
    for (int row = 3; row <= 23; ++row) {
        const std::string text = RowText(row);
        for (std::size_t column : {4u, 39u}) {
            const std::size_t close = text.find(") ", column);
            if (close == std::string::npos || close > column + 3) continue;
            if (text.compare(close + 2, name.size(), name) != 0) continue;
            std::vector<std::string> keys;
            for (std::size_t i = column; i < close; ++i)
                if (text[i] != ' ') keys.push_back(std::string(1, text[i]));
            return keys;
        }
    }
    return {};
}

// The road through the game, one stage per screen awaited.
enum class Stage {
    Title,
    Menu1,
    Chooser1,
    Name1,
    SwapGame,
    SwapShot,
    Solving,
    Finale,
    Menu2,
    Chooser2,
    Name2,
    SliderGame,
    SliderShot,
    Menu3,
    Done,
};

class Photographer {
  public:
    Photographer(platform::HeadlessBackend& backend, fs::path out)
        : backend_(backend), out_(std::move(out)) {}

    // Called at every key poll: looks at the screen and acts when the awaited one is up.
    void Poll() {
        switch (stage_) {
            case Stage::Title:
                if (MenuUp()) {
                    stage_ = Stage::Menu1;
                    return Poll();
                }
                if (!InGame()) return;
                // The title looks for keys once it has faded in: first to throw away what
                // came early, then to wait for the one that ends it.
                if (++titlePolls_ == 1)
                    Save("title.png");
                else if (!platform::KeyWaiting())
                    platform::PushKey(kSpace);
                return;
            case Stage::Menu1:
                if (!MenuUp()) return;
                Save("menu.png");
                Push({"1", kEnter});
                stage_ = Stage::Chooser1;
                return;
            case Stage::Chooser1:
                return Choose("ORBITS.ZAT", Stage::Name1);
            case Stage::Name1:
                return Name("Orbits", Stage::SwapGame);
            case Stage::SwapGame:
                // The first pass of the game: (1, 1) marked, the cursor on to (3, 2).
                if (!InGame()) return;
                backend_.Script({kRight, kDown, kSpace, kRight, kRight, kDown});
                stage_ = Stage::SwapShot;
                return;
            case Stage::SwapShot: {
                if (!Settled()) return;
                Save("type1.png");
                // The Space that completes the pending exchange comes first.
                auto board = zatpuzzl::BoardOnScreen();
                std::swap(board[5], board[11]);
                keys_ = {kSpace};
                for (const auto& k : zatsolve::SwapSolution(board, 3, 2)) keys_.push_back(k);
                next_ = 0;
                stage_ = Stage::Solving;
                return;
            }
            case Stage::Solving:
                // One key a pass; the full animation takes over once every tile is home.
                if (const auto board = zatpuzzl::BoardOnScreen();
                    std::is_sorted(board.begin(), board.end())) {
                    stage_ = Stage::Finale;
                    finalePolls_ = 0;
                    return Poll();
                }
                if (!platform::KeyWaiting() && next_ < keys_.size())
                    platform::PushKey(keys_[next_++]);
                return;
            case Stage::Finale:
                // The playback looks for a key once a frame.
                if (++finalePolls_ < kCompletionFrame) return;
                Save("completion.png");
                platform::PushKey(kSpace);
                stage_ = Stage::Menu2;
                return;
            case Stage::Menu2:
                if (!MenuUp()) return;
                Push({"2", kEnter});
                stage_ = Stage::Chooser2;
                return;
            case Stage::Chooser2:
                // Now one registered animation under its title and one loose container.
                if (!ChooserUp()) return;
                Save("chooser.png");
                return Choose("TIDES.ZAT", Stage::Name2);
            case Stage::Name2:
                return Name("Tides", Stage::SliderGame);
            case Stage::SliderGame:
                // Down selects row 1, Space shifts it one cell to the right.
                if (!InGame()) return;
                backend_.Script({kDown, kSpace});
                stage_ = Stage::SliderShot;
                return;
            case Stage::SliderShot:
                if (!Settled()) return;
                Save("type2.png");
                platform::PushKey(kEsc);
                stage_ = Stage::Menu3;
                return;
            case Stage::Menu3:
                if (!MenuUp()) return;
                Push({"3", kEnter});
                stage_ = Stage::Done;
                return;
            case Stage::Done:
                // The exit screen's pause ends on a key.
                if (OnMenuScreen() && RowText(1).rfind("Thank you", 0) == 0)
                    platform::PushKey(kSpace);
                return;
        }
    }

    bool Finished() const { return stage_ == Stage::Done && saved_ == 6 && failed_.empty(); }
    int saved() const { return saved_; }
    const std::string& failed() const { return failed_; }

  private:
    void Save(const std::string& name) {
        const fs::path path = out_ / name;
        if (!platform::WritePng(backend_.Screenshot(), path.string())) {
            if (failed_.empty()) failed_ = path.string();
            return;
        }
        ++saved_;
        std::printf("make-pictures: wrote %s\n", path.c_str());
    }

    static void Push(std::initializer_list<std::string> keys) {
        for (const auto& k : keys) platform::PushKey(k);
    }

    void Choose(const std::string& name, Stage next) {
        if (!ChooserUp()) return;
        const std::vector<std::string> keys = EntryKeys(name);
        if (keys.empty()) {
            failed_ = name + " is not listed by the chooser";
            // Nothing chosen ends the program.
            Push({"0", kEnter});
            stage_ = Stage::Done;
            return;
        }
        for (const auto& k : keys) platform::PushKey(k);
        platform::PushKey(kEnter);
        stage_ = next;
    }

    void Name(const std::string& title, Stage next) {
        if (!TitleAsked()) return;
        backend_.ScriptText(title + kEnter);
        stage_ = next;
    }

    // True once the scripted keys were all taken: the pass of the last one has been drawn
    // by the time the next pass looks for a key.
    bool Settled() const { return backend_.ScriptDone() && !platform::KeyWaiting(); }

    platform::HeadlessBackend& backend_;
    fs::path out_;
    Stage stage_ = Stage::Title;
    int saved_ = 0;
    std::string failed_;
    std::vector<std::string> keys_;
    std::size_t next_ = 0;
    int titlePolls_ = 0;
    int finalePolls_ = 0;
};

}  // namespace

constexpr std::string_view kUsage =
    "usage: make-pictures DIR OUT\n"
    "Plays the whole game on the headless backend in the scratch directory DIR, which\n"
    "holds the title files and the demo animations, and writes its screens into OUT as\n"
    "PNG files.\n";

int main(int argc, char** argv) {
    const tooloptions::CommandLine line =
        tooloptions::ReadCommandLine(argc, argv, "make-pictures", kUsage, 2);
    if (line.exitCode) return *line.exitCode;
    const fs::path dir = line.operands[0];
    const fs::path out = fs::absolute(line.operands[1]);
    std::error_code ec;
    fs::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "make-pictures: cannot create %s: %s\n", out.c_str(),
                     ec.message().c_str());
        return 1;
    }
    platform::HeadlessBackend headless;
    platform::SetWorkingDirectory(dir);
    platform::FixRandomSeed(kSeed);
    headless.SetTimeLimit(kTimeLimit);
    Photographer photographer(headless, out);
    headless.SetPollHook([&](platform::HeadlessBackend&) { photographer.Poll(); });

    int code = 0;
    try {
        code = zatpuzzl::RunGame();
    } catch (const platform::HeadlessTimeout& timeout) {
        std::fprintf(stderr, "make-pictures: the game waited past %.0f virtual seconds\n",
                     timeout.virtualSeconds);
        return 1;
    }
    if (!photographer.failed().empty()) {
        std::fprintf(stderr, "make-pictures: failed: %s\n", photographer.failed().c_str());
        return 1;
    }
    if (code != 0 || !photographer.Finished()) {
        std::fprintf(stderr, "make-pictures: the game ended (code %d) after %d of 6 pictures\n",
                     code, photographer.saved());
        return 1;
    }
    return 0;
}
