/*
 * Runs one zat command line: RunZat picks the command, a handler checks its arguments, and
 * messages go to the two streams while an exit code comes back. The handlers that touch a
 * container first enter its directory through Place, since the platform opens names relative to
 * its working directory, and then read it with Inspect before acting on it. Unpack and Play go no
 * further when that inspection finds damage, and Pack inspects what it has just written. Working
 * directory and name rules are process-wide state, held by guard objects that put them back on
 * return or while an exception unwinds to RunZat.
 */
#include "tools/zat/commands.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <ostream>
#include <system_error>

#include <unistd.h>

#include "ZAT2/ZAT2.h"
#include "graphics/graphics.h"
#include "platform/fatal.h"
#include "platform/files/files.h"
#include "results_internal.h"
#include "tools/zat/frame_check.h"
#include "tools/zat/import_command.h"
#include "tools/zat/inspect.h"
#include "tools/zat/register.h"

namespace fs = std::filesystem;

namespace zattool {

namespace {

// The help is kept in two parts because RunZat prints the text of the import command between them.
// The limits and defaults quoted here are repeated as numbers in Pack and Play (1 to 9 digits,
// default 5; delay 0.1), so both places must change together.
constexpr const char* kUsageHead =
    "Usage: zat COMMAND [ARGUMENTS]\n"
    "\n"
    "Commands:\n"
    "  pack BASE [DIGITS]     pack BASE00001.PCX, BASE00002.PCX, ... into BASE.ZAT; the\n"
    "                         numbering ends at the first number missing. DIGITS (1 to 9,\n"
    "                         default 5) is how many digits the frame numbers have.\n"
    "  info FILE              list the frames of a container and check that it is sound\n"
    "  unpack FILE DIR        write every frame of a container into DIR as a PCX file,\n"
    "                         numbered so that 'zat pack DIR/NAME' gives the container back\n"
    "  play FILE [--delay SECONDS] [--repeat N]\n"
    "                         play a container in a window, centred; each frame is held at\n"
    "                         least SECONDS (default 0.1); N passes (default 0: until Esc\n"
    "                         or the window is closed)\n"
    "  retitle [--install] BASE TITLE\n"
    "                         give the animation registered as BASE (a path to it, or\n"
    "                         with --install one in the game's directory) the title TITLE:\n"
    "                         at most 35 printable characters, no dot, and no title\n"
    "                         another animation there has\n";
constexpr const char* kUsageTail =
    "\n"
    "Options:\n"
    "  -h, --help             show this help and exit\n"
    "\n"
    "Exit status: 0 done, 1 failed (a damaged container among others), 2 wrong usage.\n";

// The operands of a command that takes no options: "--" ends the options, so that a name
// beginning with "-" can still be given after it; any other "-..." before it is refused.
bool Operands(const std::string& command, const std::vector<std::string>& args,
              std::vector<std::string>& operands, std::ostream& err, int& code) {
    // Only the first "--" is swallowed; a second one is an operand like any other. "-- -a 3"
    // therefore gives the operands "-a" and "3", and a lone "-" is an operand even without "--".
    bool options = true;
    for (const std::string& a : args) {
        if (options && a == "--") {
            options = false;
        } else if (options && a.size() > 1 && a[0] == '-') {
            // The exit code is written only on refusal, so the caller's value stands when true is
            // returned. Operands collected before the bad option stay in the vector.
            code = Usage(err, command + ": unknown option '" + a + "'");
            return false;
        } else {
            operands.push_back(a);
        }
    }
    return true;
}

// The platform resolves names inside its working directory only: a host path becomes
// that directory and a name in it. The working directory is put back afterwards.
class Place {
  public:
    // The old directory is saved in the initializer list, before the body changes it. Anything
    // that passes leaf() to the platform relies on this object still being alive.
    explicit Place(const fs::path& path) : saved_(platform::WorkingDirectory()) {
        // Making the path absolute first gives even a bare "cat.zat" a parent directory to enter.
        // A path ending in "/" would leave the leaf empty, which is why Pack refuses one
        // beforehand.
        const fs::path absolute = fs::absolute(path);
        directory_ = absolute.parent_path();
        leaf_ = absolute.filename().string();
        platform::SetWorkingDirectory(directory_);
    }
    // Places that overlap must end in reverse order of their making, or the wrong directory is
    // left in force. Block scope gives that order.
    ~Place() { platform::SetWorkingDirectory(saved_); }
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

    const std::string& leaf() const { return leaf_; }
    const fs::path& directory() const { return directory_; }
    // Moves on to another directory without changing leaf() or directory(); the destructor still
    // returns to the directory saved at the start. Unpack uses it to write its frames elsewhere
    // while the container stays open.
    void Enter(const fs::path& directory) const { platform::SetWorkingDirectory(directory); }

  private:
    fs::path saved_;
    fs::path directory_;
    std::string leaf_;
};

// Paths on the command line are the host's: "\" and ":" are parts of names, and links are
// followed as the shell that gave them follows them.
class HostNames {
  public:
    // The rules in force are remembered before Host is set, so a caller that runs with other rules
    // finds them unchanged after RunZat returns.
    HostNames() : saved_(platform::CurrentNameRules()) {
        platform::UseNameRules(platform::NameRules::Host);
    }
    ~HostNames() { platform::UseNameRules(saved_); }
    HostNames(const HostNames&) = delete;
    HostNames& operator=(const HostNames&) = delete;

  private:
    platform::NameRules saved_;
};

// True only when the whole text is a number within low and high: for "5x" the conversion stops at
// the "x" and the end test refuses it. A number that is merely out of range has already been
// stored in value, so callers must not use it after false.
bool ParseInt(const std::string& text, long low, long high, long& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && value >= low && value <= high;
}

// The count of characters used refuses trailing text: "1.5s" uses 3 of 4. std::stod throws on
// empty text or a number too large for a double, and it accepts "inf" and "nan", which the finite
// test turns away.
bool ParseSeconds(const std::string& text, double& value) {
    std::size_t used = 0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        return false;
    }
    return used == text.size() && std::isfinite(value) && value >= 0 && value <= 3600;
}

// Opens an existing container for reading under a free file number: a regular file only,
// never a FIFO or a device, which would never end or never answer.
bool OpenForReading(zat2::FileNumber& file, const Place& place, std::ostream& err,
                    const std::string& shown) {
    // Only the leaf is opened, so the caller's Place must be in force; messages use the argument
    // as it was typed. After false the message is already written and the caller just returns
    // kFailed.
    const std::error_code e =
        platform::Open(file.get(), place.leaf(), platform::OpenMode::BinaryRead);
    if (e == std::errc::no_such_file_or_directory) {
        Failure(err, shown + ": no such file");
        return false;
    }
    if (e) {
        Failure(err, shown + ": cannot open: " + e.message());
        return false;
    }
    return true;
}

std::string Padded(long n, int digits) {
    return zat2::ZeroPadded(n, digits);
}

// At least five digits, more once the number needs them: 99999 gives 5 and 100000 gives 6. Unpack
// passes the frame count plus one, so the name just after the last frame has the same width as the
// others.
int DigitsFor(long n) {
    return std::max(5, int(std::to_string(n).size()));
}

// ---- pack -------------------------------------------------------------------------------

// Checks the frames PackFrames will take (from 1 until a number is missing or a file has
// a length it stops at) and counts them. A frame the game could not show refuses the whole
// pack; palettes and sizes other than frame 1's are warned about. 0 when packing may go on.
int CheckFrames(const std::string& base, int digits, std::ostream& err, int& usable) {
    usable = 0;
    FrameFile first;
    int otherPalettes = 0, otherSizes = 0;
    std::string firstOtherPalette, firstOtherSize;
    // The loop has no bound of its own. It ends at the first file whose size is out of range, and
    // a missing file counts as such because its size comes back negative.
    for (long n = 1;; ++n) {
        const std::string name = base + Padded(n, digits) + ".PCX";
        const std::int64_t size = platform::FileSize(name);
        // These limits decide where counting stops, and Pack later compares this count with the
        // frames in the container. If they differ from what PackFrames accepts, Pack reports a
        // good container as failed.
        if (size < 10 || size <= zat2::kPaletteSize ||
            size > zat2::kLongestFrame + zat2::kPaletteSize)
            break;
        FrameFile frame = ReadFrameFile(name);
        if (!frame.problem.empty())
            return Failure(err, name + " " + frame.problem +
                                    "; nothing was packed (zat import makes a container from any "
                                    "picture)");
        if (n == 1) {
            first = frame;
        } else {
            // The counter is raised only when the palette differs, and its old value of 0 marks
            // the first such frame, whose name is kept. With frames 3 and 7 differing, the warning
            // says 2 and names frame 3.
            if (frame.palette != first.palette && otherPalettes++ == 0) firstOtherPalette = name;
            if ((HeaderWidth(frame.header) != HeaderWidth(first.header) ||
                 HeaderHeight(frame.header) != HeaderHeight(first.header)) &&
                otherSizes++ == 0)
                firstOtherSize = name;
        }
        // Reached only by frames that passed every refusal, so on kDone this equals the number of
        // the last frame accepted.
        ++usable;
    }
    if (otherPalettes > 0)
        err << "zat: warning: " << otherPalettes << " of the frames (" << firstOtherPalette
            << " the first) have a palette other than frame 1's; the container keeps frame 1's "
               "only (zat import makes one palette for all frames)\n";
    if (otherSizes > 0)
        err << "zat: warning: " << otherSizes << " of the frames (" << firstOtherSize
            << " the first) differ in size from frame 1 (" << HeaderWidth(first.header) << " x "
            << HeaderHeight(first.header) << ")\n";
    return kDone;
}

// Works in three stages: find out why a first frame might be missing, check all frames before
// anything is written, then pack and read the result back. PackFrames returns nothing that is
// looked at here, so success is judged from the container alone.
int Pack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty() || args.size() > 2)
        return Usage(err, "pack takes BASE and an optional DIGITS");
    long digits = 5;
    if (args.size() == 2 && !ParseInt(args[1], 1, 9, digits))
        return Usage(err, "DIGITS must be a whole number from 1 to 9, not '" + args[1] + "'");
    if (fs::path(args[0]).filename().empty())
        return Usage(err, "BASE must end in a name, not in '/'");
    // From here on the frame and container names are bare leaves, resolved in the directory of
    // BASE.
    const Place place(args[0]);
    const std::string first = place.leaf() + Padded(1, int(digits)) + ".PCX";
    const std::int64_t firstSize = platform::FileSize(first);
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link is reported as not a regular file
    // instead of as missing. The error code overload keeps a failed lookup from throwing.
    if (firstSize < 0 && fs::exists(fs::symlink_status(place.directory() / first, ec)))
        return Failure(err, first + " is not a regular file; nothing was packed");
    if (firstSize < 0) {
        // A sequence that starts at 0 is a likely reason for the missing first frame, so
        // BASE00000.PCX is looked for just to give a more useful message.
        const std::string zero = place.leaf() + Padded(0, int(digits)) + ".PCX";
        if (platform::FileExists(zero))
            return Failure(err, "no first frame " + first + " in " + place.directory().string() +
                                    "; " + zero +
                                    " is there, but frames are numbered from 1 (zat import "
                                    "takes a sequence from any number)");
        return Failure(err, "no first frame " + first + " in " + place.directory().string());
    }
    if (firstSize <= zat2::kPaletteSize)
        return Failure(err, first + " is too short to carry a palette; nothing was packed");
    int usable = 0;
    if (const int code = CheckFrames(place.leaf(), int(digits), err, usable); code != kDone)
        return code;
    // Missing and too short first files have been turned away above, so a count of 0 here means
    // that the first file is too long.
    if (usable == 0) return Failure(err, first + " cannot be packed; nothing was packed");

    // The digits must be the same as those given to CheckFrames, or the two would look at
    // different file names.
    zat2::PackFrames(place.leaf(), int(digits));

    const std::string container = place.leaf() + ".ZAT";
    zat2::FileNumber file(platform::TakeFreeFile(container));
    if (platform::Open(file.get(), container, platform::OpenMode::BinaryRead))
        return Failure(err, container + " was not written");
    const Inspection result = Inspect(file.get());
    // An older container beside the frames is never passed off as the new one.
    if (!result.sound || result.frames != usable)
        return Failure(err, container + " was not written as it should be; nothing was packed");
    out << "packed " << result.frames << (result.frames == 1 ? " frame" : " frames") << " into "
        << (place.directory() / container).string() << "\n";
    // The numbering ended at the first number missing or unusable; say so when frames
    // with higher numbers lie beside it, they were left out.
    const std::string next = place.leaf() + Padded(result.frames + 1, int(digits)) + ".PCX";
    // With 12 frames packed and 5 digits this looks at BASE00013.PCX. These are warnings only, and
    // the exit code stays kDone.
    if (platform::FileExists(next))
        err << "zat: warning: " << next
            << " was not packed (a frame file needs more than 768 bytes "
            << "and at most 10,000,767)\n";
    else if (fs::exists(fs::symlink_status(place.directory() / next, ec)))
        err << "zat: warning: " << next << " was not packed: not a regular file\n";
    return kDone;
}

// ---- retitle ----------------------------------------------------------------------------

int RetitleCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Options are read here and not by Operands because --install is accepted, at any position
    // before "--". A title that begins with "-" has to come after "--".
    bool install = false;
    std::vector<std::string> operands;
    bool options = true;
    for (const std::string& a : args) {
        if (options && a == "--") {
            options = false;
        } else if (options && a == "--install") {
            install = true;
        } else if (options && a.size() > 1 && a[0] == '-') {
            return Usage(err, "retitle: unknown option '" + a + "'");
        } else {
            operands.push_back(a);
        }
    }
    if (operands.size() != 2) return Usage(err, "retitle takes BASE and TITLE");
    const fs::path named = operands[0];
    // "cat" is looked for in the current directory and "dir/cat" in dir. No Place is made, since
    // Retitle is handed the directory itself.
    fs::path directory = named.has_parent_path() ? named.parent_path() : fs::path(".");
    if (install) {
        // With --install the directory is replaced by the game's own, so a path in BASE would
        // contradict it and is refused instead of ignored.
        if (named.has_parent_path())
            return Usage(err, "with --install, BASE names the animation only");
        if (!GameDirectory(directory))
            return Failure(err, "neither XDG_DATA_HOME nor HOME says where the game lives");
    }
    std::error_code ec;
    if (!fs::is_directory(directory, ec))
        return Failure(err, directory.string() + ": no such directory");
    const std::string base = named.filename().string();
    // An empty string from Retitle means success; any other is the message to show.
    if (const std::string problem = Retitle(directory, base, operands[1]); !problem.empty())
        return Failure(err, problem);
    out << base << " is now called \"" << operands[1] << "\"\n";
    return kDone;
}

// ---- info -------------------------------------------------------------------------------

int Info(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 1) return Usage(err, "info takes one FILE");
    const Place place(args[0]);
    zat2::FileNumber file(platform::TakeFreeFile(place.leaf()));
    if (!OpenForReading(file, place, err, args[0])) return kFailed;

    // The container is walked twice: this pass gives the totals for the heading, the second prints
    // a line for each frame below it.
    const Inspection result = Inspect(file.get());
    out << args[0] << ": " << result.size << " bytes, " << result.frames
        << (result.frames == 1 ? " frame" : " frames");
    // The count field is shown only when it disagrees with the frames found, and a negative count
    // is not printed.
    if (result.count >= 0 && result.count != result.frames)
        out << " (count field " << result.count << ")";
    out << "\n";
    // Each frame must be a picture the game can show, of frame 1's size.
    std::string frameProblem;
    int firstWidth = 0, firstHeight = 0;
    Inspect(file.get(), [&](const FrameRecord& r) {
        const std::string frame = "frame " + std::to_string(r.number);
        PcxHeader header{};
        // The length is compared first, so that a short frame does not have the bytes after it
        // read as part of its header.
        const bool whole = r.length >= std::int64_t(header.size()) &&
                           zat2::ReadAt(file.get(), r.start + zat2::kFieldSize, header);
        // A window whose far corner lies before its near one gives no size to print: the
        // fields are shown as they stand.
        const bool empty = whole && (HeaderWidth(header) <= 0 || HeaderHeight(header) <= 0);
        out << "  " << frame << ": ";
        if (empty)
            out << "damaged, its window runs from " << HeaderWindow(header);
        else
            out << r.width << " x " << r.height;
        out << ", " << r.length << " bytes at offset " << r.start << "\n";
        // The size of frame 1 is taken before any early return, since all later frames are
        // compared with it.
        if (r.number == 1) {
            firstWidth = r.width;
            firstHeight = r.height;
        }
        // Only the first frame problem is kept, but the listing goes on, because each frame's line
        // is printed before this test.
        if (!frameProblem.empty()) return;
        if (!whole)
            frameProblem = frame + " is too short for a picture";
        else if (empty)
            frameProblem = frame + " has no pixels: its window runs from " + HeaderWindow(header);
        else if (std::string p = HeaderProblem(header); !p.empty())
            frameProblem = frame + " " + p;
        else if (r.width != firstWidth || r.height != firstHeight)
            frameProblem = frame + " is " + std::to_string(r.width) + " x " +
                           std::to_string(r.height) + ", frame 1 " + std::to_string(firstWidth) +
                           " x " + std::to_string(firstHeight);
    });
    // The verdict comes after the listing, so a damaged container still shows the frames that
    // could be walked. Damage to the container's structure is reported ahead of a bad picture in
    // it.
    if (!result.sound) return Failure(err, args[0] + ": damaged: " + result.problem);
    if (!frameProblem.empty()) return Failure(err, args[0] + ": damaged: " + frameProblem);
    out << "sound: both length fields of every frame agree, the count matches and the end "
           "marker is where it belongs\n";
    return kDone;
}

// ---- unpack -----------------------------------------------------------------------------

void WriteFrame(int container, const FrameRecord& r, const graphics::Palette768& palette,
                const std::string& name) {
    // Writes one frame as a file of its own: the picture bytes from the container, then the
    // palette. The container stores a single palette for all frames, so each file gets a copy of
    // it.
    zat2::FileNumber frame(platform::TakeFreeFile(name));
    platform::Check(platform::Open(frame.get(), name, platform::OpenMode::Output), "create", name);
    // Seek counts positions from 1 while r.start counts from 0, hence the added 1; Info reads the
    // same bytes through ReadAt without it.
    platform::Seek(container, r.start + zat2::kFieldSize + 1);
    std::array<std::uint8_t, zat2::kPiece> buffer{};
    // Copies in pieces of at most kPiece bytes, the last one holding just what is left, so a long
    // frame never has to fit in memory at once. A short read ends the command through Fatal.
    for (std::int64_t left = r.length; left > 0;) {
        const std::span<std::uint8_t> piece(buffer.data(),
                                            std::size_t(std::min(left, zat2::kPiece)));
        if (platform::Get(container, piece) != piece.size())
            platform::Fatal("read", "the container", "it became shorter while it was unpacked");
        platform::Check(platform::Put(frame.get(), piece), "write", name);
        left -= std::int64_t(piece.size());
    }
    platform::Check(platform::Put(frame.get(), palette), "write", name);
    // Closing is checked as well, so that an error that shows only when the file is closed is not
    // lost.
    platform::Check(frame.Close(), "write", name);
}

// Everything that can refuse the job comes before the first frame is written: the inspection, the
// target directory and the search for names in the way.
int Unpack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2) return Usage(err, "unpack takes FILE and DIR");
    const Place place(args[0]);
    zat2::FileNumber file(platform::TakeFreeFile(place.leaf()));
    if (!OpenForReading(file, place, err, args[0])) return kFailed;
    const Inspection result = Inspect(file.get());
    if (!result.sound)
        return Failure(err, args[0] + ": damaged: " + result.problem + "; nothing was unpacked");
    graphics::Palette768 palette{};
    zat2::ReadAt(file.get(), zat2::kPaletteOffset, palette);

    std::error_code ec;
    const fs::path target = fs::absolute(args[1]);
    // The error is not looked at, because what counts is whether a directory is there afterwards,
    // newly made or not.
    fs::create_directories(target, ec);
    if (!fs::is_directory(target, ec)) return Failure(err, args[1] + ": cannot make the directory");
    // The container was opened before this move and is read through its file number, so only the
    // names of the frames are now resolved in the target.
    place.Enter(target);

    std::string stem = fs::path(place.leaf()).stem().string();
    if (stem.empty()) stem = "frame";
    const int digits = DigitsFor(result.frames + 1);
    // Frames already there would be overwritten, and one numbered just after the last
    // would be packed with them: refuse both, so that packing gives the container back.
    for (long n = 1; n <= result.frames + 1; ++n) {
        const std::string name = stem + Padded(n, digits) + ".PCX";
        if (platform::FileExists(name))
            return Failure(err, (target / name).string() + " is in the way; nothing was unpacked");
    }
    Inspect(file.get(), [&](const FrameRecord& r) {
        WriteFrame(file.get(), r, palette, stem + Padded(r.number, digits) + ".PCX");
    });
    // Packing needs a first frame: without one there is nothing to give back.
    if (result.frames == 0) {
        out << "unpacked 0 frames into " << target.string()
            << "; the container holds no frame, so there is nothing to pack again\n";
        return kDone;
    }
    out << "unpacked " << result.frames << (result.frames == 1 ? " frame" : " frames") << " into "
        << target.string() << " as " << stem << Padded(1, digits) << ".PCX ...; 'zat pack "
        << (target / stem).string();
    // pack assumes 5 digits when none are given, so the suggested command names the width only
    // when it differs, as with 6 digits from 99999 frames on.
    if (digits != 5) out << " " << digits;
    out << "' packs them again\n";
    return kDone;
}

// ---- play -------------------------------------------------------------------------------

// A private working directory for the frame scratch file, so that playing never writes
// into (or removes a file of the same name from) the container's own directory. The
// container is reached through a link inside it.
class PlayDirectory {
  public:
    explicit PlayDirectory(const fs::path& container) {
        std::string pattern = (fs::temp_directory_path() / "zat-play-XXXXXX").string();
        // mkdtemp writes the final name into the string itself. If it fails, path_ stays empty and
        // the destructor has nothing to remove.
        if (!::mkdtemp(pattern.data())) return;
        path_ = pattern;
        std::error_code ec;
        fs::create_symlink(container, path_ / kName, ec);
        // When only the link fails, ok() is false but path_ is set, so the directory is still
        // removed.
        ok_ = !ec;
    }
    ~PlayDirectory() {
        std::error_code ec;
        // remove_all deletes the link and not the container it points to.
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    PlayDirectory(const PlayDirectory&) = delete;
    PlayDirectory& operator=(const PlayDirectory&) = delete;

    bool ok() const { return ok_; }
    const fs::path& path() const { return path_; }
    static constexpr const char* kName = "play.zat";

  private:
    fs::path path_;
    bool ok_ = false;
};

// Reads the options, inspects the container in its own directory, then plays it through the link
// in the scratch directory.
int Play(const std::vector<std::string>& args, std::ostream& err, const OpenWindow& openWindow) {
    std::string fileArg;
    double delay = 0.1;
    long repeats = 0;
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        if (options && a == "--") {
            options = false;
            continue;
        }
        if (!options) {
            if (!fileArg.empty()) return Usage(err, "play takes one FILE");
            fileArg = a;
            continue;
        }
        std::string value;
        const bool takesValue = a == "--delay" || a == "--repeat";
        // Splits "--delay=0.5" into the option and its value. Only arguments that begin with "--"
        // are cut, so a file called "a=b.zat" keeps its name.
        if (const auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = a.substr(eq + 1);
            a = a.substr(0, eq);
        } else if (takesValue) {
            if (i + 1 == args.size()) return Usage(err, a + " needs a value");
            // The next argument is taken whatever it looks like: "--delay -1" reads -1 as the
            // value, and the range check refuses it.
            value = args[++i];
        }
        if (a == "--delay") {
            if (!ParseSeconds(value, delay))
                return Usage(
                    err, "--delay must be a number of seconds from 0 to 3600, not '" + value + "'");
        } else if (a == "--repeat") {
            if (!ParseInt(value, 0, 32767, repeats))
                return Usage(
                    err, "--repeat must be a whole number from 0 to 32767, not '" + value + "'");
        } else if (a.rfind("-", 0) == 0 && a.size() > 1) {
            return Usage(err, "play: unknown option '" + a + "'");
        } else if (fileArg.empty()) {
            fileArg = a;
        } else {
            return Usage(err, "play takes one FILE");
        }
    }
    if (fileArg.empty()) return Usage(err, "play takes a FILE");

    int width = 0, height = 0;
    {
        // This block ends before playing starts, so the first Place has put the working directory
        // back by the time the second one saves it.
        const Place place(fileArg);
        zat2::FileNumber file(platform::TakeFreeFile(place.leaf()));
        if (!OpenForReading(file, place, err, fileArg)) return kFailed;
        const Inspection result = Inspect(file.get(), [&](const FrameRecord& r) {
            if (r.number == 1) {
                width = r.width;
                height = r.height;
            }
        });
        if (!result.sound)
            return Failure(err, fileArg + ": damaged: " + result.problem + "; see 'zat info'");
        if (result.frames == 0) return Failure(err, fileArg + ": the container holds no frames");
    }
    // Every signal that ends the program ends it the same way, through the scratch
    // directory's removal: SIGHUP and SIGQUIT as SIGTERM and SIGINT.
    const platform::CatchEndSignals catching;
    // The link needs an absolute target, because a relative one would be resolved from the scratch
    // directory. Declared before the window and the Place, this object is destroyed after them, so
    // the working directory has moved away before the directory is removed.
    PlayDirectory scratch(fs::absolute(fileArg));
    if (!scratch.ok()) return Failure(err, "cannot prepare a scratch directory for playing");

    // The handle has to live until PlayContainer is done, since releasing it takes the window's
    // backend away again.
    const std::shared_ptr<void> window = openWindow ? openWindow("zat play: " + fileArg) : nullptr;
    const Place place(scratch.path() / PlayDirectory::kName);
    graphics::DetectAdapter();
    // The size of frame 1 picks the mode: 320 x 200 still fits the small one, 320 x 201 does not.
    // If the large mode cannot be set, which a result of 0 tells, the small one is used.
    const bool large = width > 320 || height > 200;
    if (!large || graphics::SetMode640x480() == 0) graphics::SetMode320x200();
    int x = zat2::CENTER, y = zat2::CENTER, left = int(repeats);
    std::string name = place.leaf();
    zat2::PlayContainer(x, y, delay, left, name);
    return kDone;
}

}  // namespace

int RunZat(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           const OpenWindow& openWindow) {
    // Help is looked for before anything else, so it works after any command and with otherwise
    // wrong arguments. After "--" the text "-h" is an ordinary operand.
    for (const std::string& a : args) {
        if (a == "--") break;
        if (a == "-h" || a == "--help") {
            out << kUsageHead << kImportUsage << kUsageTail;
            return kDone;
        }
    }
    if (args.empty()) return Usage(err, "no command given");
    const std::string& command = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    // Set before any handler makes a Place, since these rules decide how the platform reads the
    // names it is given. Outside the try block, it also stays in force while the catch clauses
    // run.
    const HostNames hostNames;
    try {
        if (command == "play") return Play(rest, err, openWindow);
        // Import is also told whether standard error is a terminal.
        if (command == "import") return Import(rest, out, err, ::isatty(2) == 1);
        if (command == "retitle") return RetitleCommand(rest, out, err);
        std::vector<std::string> operands;
        int code = kDone;
        // Options are parsed only for commands known here, so "zat foo -x" complains about the
        // command and not about the option.
        const bool known = command == "pack" || command == "info" || command == "unpack";
        if (known && !Operands(command, rest, operands, err, code)) return code;
        if (command == "pack") return Pack(operands, out, err);
        if (command == "info") return Info(operands, out, err);
        if (command == "unpack") return Unpack(operands, out, err);
    } catch (const platform::FatalError& e) {
        // The guards of the handler have already run during unwinding. Closing the remaining files
        // lets a later call in the same process start with none open.
        platform::CloseAllFiles();
        return Failure(err, e.message);
    } catch (const std::bad_alloc&) {
        platform::CloseAllFiles();
        return Failure(err, "out of memory");
    } catch (const platform::ProgramEnd& end) {
        // A requested end of the program is not a failure: its own exit code is returned and no
        // message is written.
        platform::CloseAllFiles();
        return end.exitCode;
    }
    return Usage(err, "unknown command '" + command + "'");
}

}  // namespace zattool
