/*
 * Turns videos and pictures into an animation container from the command line. Import parses the
 * arguments into a Request, settles a target path, and makes the cheap refusals before the long
 * work. It then decodes frames, reduces them to indexed colours, locks the target directory,
 * checks the target again and writes, with registration under a title as the last step. Signal
 * handlers set one shared flag, stopRequested, which the decoder gets as a callback and Import
 * tests between steps. Progress goes to the error stream, so the bar has to be ended before a
 * message is printed there.
 */
#include "tools/zat/import_command.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>

#include "import/import.h"
#include "import/timeline.h"
#include "platform/installation.h"
#include "results_internal.h"
#include "tools/zat/register.h"

namespace fs = std::filesystem;

namespace zattool {

const char* const kImportUsage =
    "  import INPUT... [-o OUT] [options]\n"
    "                         make a container from a video, an animated GIF or PNG,\n"
    "                         a still picture, a numbered picture sequence (shot%04d.png)\n"
    "                         or several pictures in the order given. OUT is the container\n"
    "                         or a directory for it (default: the current directory, named\n"
    "                         after the first input).\n"
    "      --size WxH         output size (default 320x200, the game's board)\n"
    "      --fit crop|pad|stretch\n"
    "                         how another shape fills the 4:3 screen: cut to it, centred\n"
    "                         (default), bordered in black, or stretched\n"
    "      --fps N            frames a second (default 10, the game's pace)\n"
    "      --start SECONDS    where to begin in the source\n"
    "      --duration SECONDS how much to take\n"
    "      --max-frames N     at most N frames (default 600, one minute)\n"
    "      --hold SECONDS     how long each of several still pictures is shown, as a\n"
    "                         slideshow (default 3)\n"
    "      --dither LEVEL     dithering from 0 (none) to 1; stills and slideshows are\n"
    "                         dithered fully by default, videos not at all\n"
    "      --grid COLOUR      the grid's colour (black, grey, white, red, green, blue,\n"
    "                         yellow, cyan, magenta or #RRGGBB); by default black, or\n"
    "                         grey on a dark animation\n"
    "      --cursor COLOUR    the cursor's colour; by default white, or a bright colour\n"
    "                         that stands out on a light animation\n"
    "      --force            replace an existing container\n"
    "      --install          write into the game's working directory, always at the\n"
    "                         game's 320x200\n"
    "                         (${XDG_DATA_HOME:-~/.local/share}/zatpuzzle)\n"
    "      --title TEXT       also register it there under TEXT, as the game does when it\n"
    "                         is first chosen, so that it is listed by its title at once\n"
    "  -q, --quiet            no progress bar\n";

namespace {

constexpr int kLongestCap = 32767;

// Accepts the text only when strtod uses it up to its last character, so "10x" and the empty text
// fail, as do infinities and NaN. The range includes both ends. The value is overwritten even on
// failure, so a caller must give up on false, as Parse does.
bool Number(const std::string& text, double low, double high, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && std::isfinite(value) &&
           value >= low && value <= high;
}

bool Size(const std::string& text, int& width, int& height) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    // The fourth conversion is there to fail: "320x200" yields three items, "320x200p" yields four
    // and "320x" two, and only three pass.
    if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X'))
        return false;
    if (w < 16 || h < 16 || w > zatimport::kLargestWidth || h > zatimport::kLargestHeight)
        return false;
    width = w;
    height = h;
    return true;
}

// An interrupt ends the import between packets, so that the scratch files go with it.
std::atomic<bool> stopRequested{false};

// Runs as a signal handler, where little is allowed, so it does nothing but set the flag; the
// import notices it at its next check.
extern "C" void RequestStop(int) {
    stopRequested = true;
}

class StopOnSignals {
  public:
    // The flag is cleared before the handlers go in, so a stop left from an earlier import in the
    // same process does not end this one, and a signal caught during the setup is not lost.
    StopOnSignals() {
        stopRequested = false;
        // Zeroed, so sa_flags lacks SA_RESTART: a signal makes a blocked flock return with EINTR,
        // which lets DirectoryLock stop waiting.
        struct sigaction action {};
        action.sa_handler = RequestStop;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < kSignals.size(); ++i)
            sigaction(kSignals[i], &action, &saved_[i]);
    }
    ~StopOnSignals() {
        for (std::size_t i = 0; i < kSignals.size(); ++i)
            sigaction(kSignals[i], &saved_[i], nullptr);
    }
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

  private:
    static constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};
    // The earlier action for kSignals[i] is kept at index i and put back by the destructor, so
    // both arrays need the same length.
    std::array<struct sigaction, 3> saved_{};
};

}  // namespace

bool GameDirectory(fs::path& directory) {
    const auto player = platform::PlayerDirectory();
    if (!player) return false;
    directory = *player;
    return true;
}

namespace {

// A bar on a terminal: frames, the time so far and an estimate of the time left.
class Bar {
  public:
    Bar(std::ostream& err, bool shown) : err_(err), shown_(shown) {}
    ~Bar() { Done(); }
    Bar(const Bar&) = delete;
    Bar& operator=(const Bar&) = delete;

    // Redraws one line in place, starting it with a carriage return. An expected count of 0 means
    // the total is unknown: the bar is then blank, with no estimate.
    void Show(const char* stage, int done, int expected) {
        if (!shown_) return;
        const double elapsed = Elapsed();
        // Redraws within a tenth of a second of the last one are dropped, except for the first
        // frame and the final one, so that the bar still ends full. With an unknown total nothing
        // is dropped, since done is not below 0.
        if (done > 1 && done < expected && elapsed - last_ < 0.1) return;
        last_ = elapsed;
        constexpr int kWidth = 30;
        // 45 frames of 150 fill 45 * 30 / 150 = 9 places; the cap matters when more frames arrive
        // than were expected.
        const int filled = expected > 0 ? std::min(kWidth, done * kWidth / expected) : 0;
        char line[160];
        std::string bar(std::size_t(filled), '#');
        bar.resize(kWidth, expected > 0 ? '.' : ' ');
        if (expected > 0 && done > 0 && done < expected) {
            // Assumes the pace so far holds: 100 of 300 frames after 4 s leave 4 * 200 / 100 = 8
            // s.
            const double left = elapsed * (expected - done) / done;
            std::snprintf(line, sizeof line, "\r%-9s [%s] %d/%d frames, %.0f s, about %.0f s left ",
                          stage, bar.c_str(), done, expected, elapsed, left);
        } else {
            // The spaces at the end cover what a longer line left behind, since the carriage
            // return erases nothing.
            std::snprintf(line, sizeof line, "\r%-9s [%s] %d frames, %.0f s                ", stage,
                          bar.c_str(), done, elapsed);
        }
        err_ << line << std::flush;
        drawn_ = true;
    }
    void Done() {
        // Clearing drawn_ makes a second call do nothing, so Import can end the line before a
        // message and the destructor adds no second newline.
        if (drawn_) err_ << "\n";
        drawn_ = false;
    }

  private:
    double Elapsed() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begun_).count();
    }
    std::ostream& err_;
    bool shown_;
    bool drawn_ = false;
    // Below any elapsed time by more than the redraw interval, so the first call is drawn whatever
    // its count.
    double last_ = -1;
    std::chrono::steady_clock::time_point begun_ = std::chrono::steady_clock::now();
};

struct Request {
    std::vector<std::string> inputs;
    std::string output;
    zatimport::Settings settings;
    bool force = false;
    bool quiet = false;
    bool install = false;
    bool titled = false;
    std::string title;
    bool dithered = false;  // --dither was given
    zatimport::BoardChoice board;
};

// Reads the command line; 0 when it is right, else the usage error's code (already said).
int Parse(const std::vector<std::string>& args, Request& r, std::ostream& err) {
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        if (!options || a == "-" || a.empty() || a[0] != '-') {
            r.inputs.push_back(a);
            continue;
        }
        if (a == "--") {
            options = false;
            continue;
        }
        std::string value;
        bool hasValue = false;
        // Only long options are split, at the first equals sign: "--title=a=b" gives the title
        // "a=b", while "-o=x" stays whole and ends as an unknown option.
        if (const auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = a.substr(eq + 1);
            a = a.substr(0, eq);
            hasValue = true;
        }
        // An option with a value must be listed here as well as in the chain below; otherwise
        // "--name=value" is refused and a separate value is taken as an input.
        const bool takesValue = a == "-o" || a == "--output" || a == "--size" || a == "--fit" ||
                                a == "--fps" || a == "--start" || a == "--duration" ||
                                a == "--max-frames" || a == "--dither" || a == "--title" ||
                                a == "--hold" || a == "--grid" || a == "--cursor";
        if (takesValue && !hasValue) {
            if (i + 1 == args.size()) return Usage(err, a + " needs a value");
            // The next argument is taken whatever it looks like, so a value may begin with a dash.
            value = args[++i];
        } else if (!takesValue && hasValue) {
            return Usage(err, a + " takes no value");
        }
        double number = 0;
        auto& s = r.settings;
        if (a == "-o" || a == "--output") {
            r.output = value;
        } else if (a == "--size") {
            if (!Size(value, s.width, s.height))
                return Usage(
                    err, "--size must be WIDTHxHEIGHT from 16x16 to 640x480, not '" + value + "'");
        } else if (a == "--fit") {
            if (value == "crop")
                s.fit = zatimport::Fit::Crop;
            else if (value == "pad")
                s.fit = zatimport::Fit::Pad;
            else if (value == "stretch")
                s.fit = zatimport::Fit::Stretch;
            else
                return Usage(err, "--fit must be crop, pad or stretch, not '" + value + "'");
        } else if (a == "--fps") {
            if (!Number(value, 0.1, 70, s.fps))
                return Usage(err, "--fps must be a number from 0.1 to 70, not '" + value + "'");
        } else if (a == "--start") {
            if (!Number(value, 0, 1e7, s.start))
                return Usage(err, "--start must be a number of seconds, not '" + value + "'");
        } else if (a == "--duration") {
            if (!Number(value, 0.001, 1e7, s.duration))
                return Usage(err,
                             "--duration must be a number of seconds above 0, not '" + value + "'");
        } else if (a == "--max-frames") {
            if (!Number(value, 1, kLongestCap, number) || number != std::floor(number))
                return Usage(err, "--max-frames must be a whole number from 1 to " +
                                      std::to_string(kLongestCap) + ", not '" + value + "'");
            s.frameCap = int(number);
        } else if (a == "--dither") {
            if (!Number(value, 0, 1, s.dither))
                return Usage(err, "--dither must be a number from 0 to 1, not '" + value + "'");
            // Tells an explicit level from the default, which Import can choose only once the
            // decoder has filled in frames.stills.
            r.dithered = true;
        } else if (a == "--grid" || a == "--cursor") {
            zatimport::Rgb colour{};
            if (!zatimport::ParseColour(value, colour))
                return Usage(err, a + " must be a colour name or #RRGGBB, not '" + value + "'");
            (a == "--grid" ? r.board.grid : r.board.cursor) = colour;
        } else if (a == "--hold") {
            if (!Number(value, 0.1, 3600, s.hold))
                return Usage(err, "--hold must be a number of seconds from 0.1 to 3600, not '" +
                                      value + "'");
        } else if (a == "--title") {
            if (const std::string problem = TitleProblem(value); !problem.empty())
                return Usage(err, "--title: " + problem);
            r.title = value;
            r.titled = true;
        } else if (a == "--force") {
            r.force = true;
        } else if (a == "--install") {
            r.install = true;
        } else if (a == "-q" || a == "--quiet") {
            r.quiet = true;
        } else {
            return Usage(err, "import: unknown option '" + a + "'");
        }
    }
    if (r.inputs.empty()) return Usage(err, "import takes at least one INPUT");
    // The game cuts its tiles from a 320 x 200 board: anything else installed would be
    // played as its top-left corner.
    if (r.install && (r.settings.width != zatimport::kDefaultWidth ||
                      r.settings.height != zatimport::kDefaultHeight))
        return Usage(err, "--install makes the game's " + std::to_string(zatimport::kDefaultWidth) +
                              "x" + std::to_string(zatimport::kDefaultHeight) + "; --size " +
                              std::to_string(r.settings.width) + "x" +
                              std::to_string(r.settings.height) + " is for other uses");
    return 0;
}

// Whether a base is in use in a directory, in any letter case, as the game would find it:
// a container, a set file or a directory of that name.
bool Taken(const fs::path& directory, const std::string& base) {
    auto lower = [](std::string t) {
        // The cast keeps bytes above 127 from reaching tolower as negative values, which it does
        // not accept.
        for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
        return t;
    };
    const std::string b = lower(base);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(directory, ec)) {
        const std::string n = lower(entry.path().filename().string());
        if (n == b || n == b + ".zat" || n == b + ".set") return true;
    }
    return false;
}

// Where the container goes: -o as a file, -o as a directory, the game's directory with
// --install, or the current directory. Unless -o names it, it is named after the first
// input, with a number added when that name is in use there. The empty text when found.
std::string Target(const Request& r, fs::path& target) {
    std::error_code ec;
    fs::path directory = ".";
    std::string name;
    if (!r.output.empty()) {
        const fs::path out = r.output;
        // A trailing slash says directory even when none exists there; the check further down then
        // refuses it.
        if (fs::is_directory(out, ec) || r.output.back() == '/') {
            if (r.install) return "with --install, -o names the container only";
            directory = out;
        } else if (r.install && out.has_parent_path()) {
            return "with --install, -o names the container only, not '" + r.output + "'";
        } else {
            directory = out.has_parent_path() ? out.parent_path() : fs::path(".");
            name = out.filename().string();
        }
    }
    if (r.install) {
        if (!GameDirectory(directory))
            return "neither XDG_DATA_HOME nor HOME says where the game lives";
        fs::create_directories(directory, ec);
        if (ec) return "cannot make " + directory.string() + ": " + ec.message();
    }
    if (!fs::is_directory(directory, ec)) return directory.string() + ": no such directory";
    if (name.empty()) {
        const std::string made = zatimport::ContainerNameFor(r.inputs.front());
        // Takes off a four-character ending, so ContainerNameFor has to return a name ending in
        // ".zat".
        const std::string base = made.substr(0, made.size() - 4);
        std::string free = base;
        // When "shot" is in use, "shot2", "shot3" and so on are tried, up to 9999. With --force
        // the plain name is kept even when it is in use.
        for (int n = 2; !r.force && Taken(directory, free) && n < 10000; ++n) {
            const std::string number = std::to_string(n);
            // The base is shortened so that base and number stay within 30 characters: for 12, at
            // most 28 of the base are kept.
            free = base.substr(0, 30 - number.size()) + number;
        }
        name = free + ".zat";
    }
    target = fs::absolute(directory / name).lexically_normal();
    return {};
}

// An exclusive lock on a directory, held while it lives: imports into the same directory
// choose their names and write them one at a time.
class DirectoryLock {
  public:
    explicit DirectoryLock(const fs::path& directory)
        : fd_(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        // Waits for another holder. A signal that asks for no stop resumes the wait; a requested
        // stop ends it without the lock, so Import has to test the flag again afterwards.
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR && !stopRequested) {
            }
    }
    ~DirectoryLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

  private:
    int fd_;
};

}  // namespace

int Import(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           bool progress) {
    Request r;
    if (const int code = Parse(args, r, err); code != 0) return code;
    fs::path target;
    // Fails before any decoding when there is nowhere to write. A generated name is provisional
    // here, since no lock is held yet.
    if (const std::string problem = Target(r, target); !problem.empty())
        return Failure(err, problem);
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone also counts as
    // there.
    if (!r.force && fs::exists(fs::symlink_status(target, ec)))
        return Failure(err, target.string() + " is already there; --force replaces it");
    std::string leaf = target.filename().string();
    if (r.titled) {
        if (const std::string problem = RegistrationProblem(target.parent_path(), leaf);
            !problem.empty())
            return Failure(err, problem);
        if (const std::string problem = TitleTaken(target.parent_path(), r.title); !problem.empty())
            return Failure(err, "--title: " + problem);
    }

    // From here on the signals set the flag instead of ending the process; the earlier actions
    // come back when the function returns.
    const StopOnSignals signals;
    r.settings.stopped = [] { return stopRequested.load(); };
    Bar bar(err, progress && !r.quiet);
    zatimport::Frames frames;
    std::string problem = zatimport::DecodeFrames(
        r.inputs, r.settings, frames,
        [&bar](int done, int expected) { bar.Show("decoding", done, expected); });
    if (!problem.empty()) {
        bar.Done();
        return Failure(err, problem);
    }
    const int count = int(frames.Count());
    bar.Show("decoding", count, count);
    bar.Show("palette", 0, 0);
    zatimport::Indexed indexed;
    // A given level wins; otherwise the default follows from what the decoder set in
    // frames.stills.
    const double dither = r.dithered ? r.settings.dither : zatimport::DefaultDither(frames.stills);
    problem = zatimport::Quantize(frames, dither, indexed, r.board);
    if (!problem.empty()) {
        bar.Done();
        return Failure(err, problem);
    }
    // Drops the decoded frames once the indexed ones exist. The count was taken before this, and
    // damaged, capped and topKept are still read below, so Clear has to leave those alone.
    frames.Clear();
    if (stopRequested) {
        bar.Done();
        return Failure(err, "interrupted; nothing was written");
    }
    // From here on the directory is this import's alone: another import into it waits, then
    // takes another free name (or finds the one given taken), so that two at once end as
    // two containers, or one and a clear refusal.
    const DirectoryLock lock(target.parent_path());
    // The wait for the lock can have ended because of a stop, in which case the lock may not be
    // held and nothing must be written.
    if (stopRequested) {
        bar.Done();
        return Failure(err, "interrupted; nothing was written");
    }
    // A generated name is chosen again under the lock: if another import took "shot.zat"
    // meanwhile, this one moves on to "shot2.zat".
    if (!r.output.empty() && !fs::is_directory(r.output, ec) && r.output.back() != '/') {
        // The name was given: it stays the one written, or is refused.
    } else if (const std::string again = Target(r, target); !again.empty()) {
        bar.Done();
        return Failure(err, again);
    }
    leaf = target.filename().string();
    // Repeated because the name may have been taken during the decoding, before the lock was held.
    if (!r.force && fs::exists(fs::symlink_status(target, ec))) {
        bar.Done();
        return Failure(err, target.string() + " is already there; --force replaces it");
    }
    if (r.titled) {
        if (const std::string refused = RegistrationProblem(target.parent_path(), leaf);
            !refused.empty()) {
            bar.Done();
            return Failure(err, refused);
        }
    }
    bar.Show("writing", count, count);
    problem =
        zatimport::WriteContainer(indexed, r.settings.width, r.settings.height, target, r.force);
    // Ended on success and failure alike, so the messages below start on a line of their own.
    bar.Done();
    if (!problem.empty()) return Failure(err, problem);

    out << "imported " << count << (count == 1 ? " frame" : " frames") << " (" << r.settings.width
        << " x " << r.settings.height << ") into " << target.string() << "\n";
    // Damage, a cut or a cropped picture only adds a note: the frames taken were written, and the
    // command goes on as a success.
    if (!frames.damaged.empty())
        err << "zat: " << frames.damaged << ": the rest of it is damaged; the " << count
            << (count == 1 ? " frame" : " frames") << " before the damage were taken\n";
    if (frames.capped)
        err << "zat: the source goes on: cut at " << count
            << " frames (--max-frames, --duration or --start take another part)\n";
    if (frames.topKept) err << "zat: tall picture: kept its top 4:3; --fit pad keeps it whole\n";
    if (r.settings.width != zatimport::kDefaultWidth ||
        r.settings.height != zatimport::kDefaultHeight)
        err << "zat: note: the game cuts its tiles from the top-left 317 x 199 pixels only\n";
    if (r.titled) {
        // Comes after the container is written; when it fails, the container stays on disk and the
        // command still returns the failure.
        if (problem = RegisterContainer(target.parent_path(), leaf, r.title); !problem.empty())
            return Failure(err, problem + "; " + target.string() + " stays unregistered");
        out << "registered as \"" << r.title << "\" in " << target.parent_path().string() << "\n";
    }
    return kDone;
}

}  // namespace zattool
