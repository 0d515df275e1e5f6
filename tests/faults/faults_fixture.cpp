#include "tests/faults/faults_fixture.h"

#include <algorithm>

#include "ZAT2/ZAT2.h"
#include "ZATPUZZL/animation.h"
#include "ZATPUZZL/main.h"
#include "ZATPUZZL/puzzle/geometry.h"
#include "graphics/graphics.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "tests/support/test_support.h"

namespace faultstest {

namespace fs = std::filesystem;
using zatpuzzl::kCells;

namespace {

constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 200;
const std::string kEsc = "\x1b";

std::string Padded(int value, int width) {
    std::string text = std::to_string(value);
    return std::string(std::size_t(std::max(0, width - int(text.size()))), '0') + text;
}

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// 6-bit colours with no pure white, so that the cutter's ink is an entry of their own.
graphics::Palette768 AnimationPalette() {
    graphics::Palette768 p{};
    for (int i = 0; i < 256; ++i) {
        p[std::size_t(3 * i)] = std::uint8_t(i % 62);
        p[std::size_t(3 * i + 1)] = std::uint8_t((i * 3) % 61);
        p[std::size_t(3 * i + 2)] = std::uint8_t((i * 7) % 60);
    }
    return p;
}

// Blocks that differ from tile to tile and move from frame to frame.
void PaintFrame(int f) {
    const auto pixels = platform::Pixels();
    const int width = platform::PixelWidth();
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x)
            pixels[std::size_t(y * width + x)] =
                std::uint8_t(16 + (x / 13 * 5 + y / 11 * 3 + f * 7) % 200);
}

using testsupport::RowText;

std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string TileContainerName(int cell) {
    return kBase + "/t" + Padded(cell, 2) + ".ZAT";
}

// A name as the program writes it, with "\", read as a relative path.
std::string Relative(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

bool IsTileContainer(const std::string& programName) {
    const std::string name = Upper(Relative(programName));
    return StartsWith(name, kBase + "/T") && name.size() == kBase.size() + 8 &&
           name.substr(name.size() - 4) == ".ZAT";
}

// How many of the animation's tile containers are open.
int OpenTileContainers() {
    int open = 0;
    for (int n = 1; n <= platform::kMaxFileNumber; ++n)
        open += platform::IsOpen(n) && IsTileContainer(platform::OpenFileName(n));
    return open;
}

// Where tile cutting stands, judged by the tile containers it has open: while the frames
// are cut all 12 are being written; once the first of them is put in place the cut is
// finishing. `begun` remembers, from one operation to the next, that all 12 were open.
CutPhase PhaseNow(bool& begun) {
    const int open = OpenTileContainers();
    if (open == kCells) begun = true;
    return begun && open < kCells ? CutPhase::Finishing : CutPhase::Cutting;
}

}  // namespace

const char* KindName(platform::FaultKind kind) {
    switch (kind) {
        case platform::FaultKind::Create:
            return "create";
        case platform::FaultKind::Write:
            return "write";
        case platform::FaultKind::Rename:
            return "rename";
        case platform::FaultKind::MakeDirectory:
            return "make directory";
        case platform::FaultKind::Read:
            return "read";
    }
    return "?";
}

const char* PhaseName(CutPhase phase) {
    switch (phase) {
        case CutPhase::Cutting:
            return "cutting frames into the tile containers";
        case CutPhase::Finishing:
            return "putting the tile containers in place";
    }
    return "?";
}

void FaultsBackend::ShowFatal(const std::string& message) {
    fatal = message;
    for (int row = 1; row <= platform::TextRows(); ++row) fatalScreen.push_back(RowText(row));
}

FaultsTest::FaultsTest() {
    MakeReference();
}

FaultsTest::~FaultsTest() {
    zatpuzzl::ResetForTesting();
    // The fixture's own backend serves the rest of the tear-down.
    platform::SetBackend(&testsupport::HeadlessTest::backend());
}

// The container and a clean cut of it, made through the graphics layer and the packer the
// way the chooser's tests make them, then taken off the disk again.
void FaultsTest::MakeReference() {
    using namespace zatpuzzl;
    graphics::DetectAdapter();
    graphics::SetMode320x200();
    graphics::SetPalette(AnimationPalette(), 0, 255);
    for (int f = 1; f <= kFrames; ++f) {
        PaintFrame(f);
        const std::string name = kBase + Padded(f, 3) + ".PCX";
        ASSERT_EQ(graphics::SavePcx(0, 0, kFrameWidth - 1, kFrameHeight - 1, name), 1);
    }
    zat2::PackFrames(kBase, 3);
    container_ = Read(kFile);
    ASSERT_GT(container_.size(), 789u);

    ASSERT_FALSE(platform::MakeDirectory("REF"));
    ASSERT_EQ(graphics::SetMode640x480(), 1);
    graphics::SetPalette(AnimationPalette(), 0, 255);
    for (int f = 1; f <= kFrames; ++f) {
        PaintFrame(f);
        for (int col = 0; col < kColumns; ++col)
            for (int row = 0; row < kRows; ++row) {
                const int cell = CellNumber(col, row);
                const std::string name = "REF\\t" + Padded(cell, 2) + Padded(f, 5) + ".pcx";
                ASSERT_EQ(graphics::SavePcx(TileX(col), TileY(row), TileX(col) + kTileWidth - 1,
                                            TileY(row) + kTileHeight - 1, name),
                          1);
            }
    }
    for (int cell = 0; cell < kCells; ++cell) {
        zat2::PackFrames("REF\\t" + Padded(cell, 2), 5);
        cleanTiles_[TileContainerName(cell)] = Read("REF/t" + Padded(cell, 2) + ".ZAT");
        ASSERT_GT(cleanTiles_[TileContainerName(cell)].size(), 789u);
    }
    for (const auto& e : fs::directory_iterator(dir())) fs::remove_all(e.path());
    platform::SetVideoMode(platform::VideoMode::Text80x25);
    platform::SetWorkingDirectory(dir());
}

void FaultsTest::StartWithLooseContainer() {
    for (const auto& e : fs::directory_iterator(dir())) fs::remove_all(e.path());
    olderTiles_.clear();
    testsupport::WriteBytes(dir() / kFile, container_);
}

void FaultsTest::StartRegisteredWithDamagedTiles() {
    for (const auto& e : fs::directory_iterator(dir())) fs::remove_all(e.path());
    olderTiles_.clear();
    testsupport::WriteText(dir() / (kBase + ".set"), kTitle + "\r\n" + kBase + "\r\n");
    fs::create_directory(dir() / kBase);
    testsupport::WriteBytes(dir() / kBase / kFile, container_);
    for (int cell = 0; cell < kCells; ++cell) {
        // Sound for every reader check, though its frames are no pictures.
        Bytes tile(zat2::kMagic.begin(), zat2::kMagic.end());
        tile.resize(std::size_t(zat2::kFirstRecord), std::uint8_t(cell));
        for (int f = 1; f <= 3; ++f) {
            const std::string field = "5      ";
            tile.insert(tile.end(), field.begin(), field.end());
            for (int i = 0; i < 5; ++i) tile.push_back(std::uint8_t(cell + f + i));
            tile.insert(tile.end(), field.begin(), field.end());
        }
        const std::string trailer = std::string(zat2::kEndMarker) + "00000003";
        tile.insert(tile.end(), trailer.begin(), trailer.end());
        if (cell == 5) tile.resize(800);
        testsupport::WriteBytes(dir() / TileContainerName(cell), tile);
        olderTiles_[TileContainerName(cell)] = tile;
    }
}

Outcome FaultsTest::RunGame(std::optional<Fault> fault, std::function<void(int)> atCutOperation) {
    Outcome run;
    // As a new process finds things: no slot open, no key waiting, no name looked up yet.
    // The test's choice of how output files are written stays.
    zatpuzzl::ResetForTesting();
    platform::ClearKeyBuffer();
    platform::SetWorkingDirectory(dir());
    platform::ClearFaults();
    backend_.ClearScript();
    backend_.fatal.clear();
    backend_.fatalScreen.clear();
    if (fault) platform::InjectFault(fault->kind, fault->n);
    // A run takes some seconds of the virtual clock (fades, the exit screen's pause); one
    // that waits for ever stops here.
    backend_.SetTimeLimit(backend_.Now() + 600);

    int titlePolls = 0;
    bool cutBegun = false;
    backend_.SetPollHook([&](platform::HeadlessBackend&) { PlayerAtPoll(run, titlePolls); });
    backend_.onKeepAlive = [&] {
        const platform::VideoMode mode = platform::CurrentVideoMode();
        // The chooser has returned and the board is being set up: the registration is over.
        if (mode == platform::VideoMode::Graphics320x200 && run.menus > 0 && !run.chosenSeen) {
            run.chosenSeen = true;
            for (std::size_t k = 0; k < kFaultKinds.size(); ++k)
                run.operationsByChoice[k] = platform::FaultableOperations(kFaultKinds[k]);
            // A fault still armed here belongs to no registration.
            platform::ClearFaults();
        }
        if (mode != platform::VideoMode::Graphics640x480) return;
        run.cutOperations.push_back(PhaseNow(cutBegun));
        if (atCutOperation) atCutOperation(int(run.cutOperations.size()));
    };
    try {
        run.exitCode = zatpuzzl::RunGame();
    } catch (const platform::HeadlessTimeout& timeout) {
        std::string screen;
        if (!platform::IsGraphicsMode())
            for (int row = 1; row <= platform::TextRows(); ++row) screen += RowText(row) + "\n";
        ADD_FAILURE() << "the program still waited after " << timeout.virtualSeconds
                      << " s, in mode " << int(platform::CurrentVideoMode()) << "\n"
                      << screen;
        platform::CloseAllFiles();
    }
    run.fatal = backend_.fatal;
    run.fatalScreen = backend_.fatalScreen;
    backend_.SetPollHook(nullptr);
    backend_.onKeepAlive = nullptr;
    platform::ClearFaults();
    EXPECT_EQ(platform::OpenFileCount(), 0) << "files left open";
    return run;
}

// The player: a key for the title, 1 at the menu, the first entry at the chooser (Esc when
// the chooser asks again with a reason), the title when asked, Esc on the board, and 3 at
// the next menu to leave.
void FaultsTest::PlayerAtPoll(Outcome& run, int& titlePolls) {
    if (!backend_.ScriptDone() || platform::KeyWaiting()) return;
    const platform::VideoMode mode = platform::CurrentVideoMode();
    if (mode == platform::VideoMode::Graphics320x200) {
        if (run.menus == 0) {
            // Every other poll, so that the title's discarding of early keys is over.
            if (++titlePolls % 2 == 0) platform::PushKey("x");
            return;
        }
        if (!run.boardUp) {
            run.boardUp = true;
            run.openFilesAtBoard = platform::OpenFileCount();
            run.tilesAtBoard = OpenTileContainers();
            platform::PushKey(kEsc);
        }
        return;
    }
    if (mode != platform::VideoMode::Menu640x480x16) return;
    if (StartsWith(RowText(3), "Please choose")) {
        ++run.menus;
        backend_.ScriptText(run.menus == 1 ? "1\r" : "3\r");
    } else if (RowText(22).find("what would you like to call it?") != std::string::npos) {
        run.titleAsked = true;
        if (atTitleQuestion) atTitleQuestion();
        backend_.ScriptText(kTitle + "\r");
    } else if (RowText(3).substr(4, 4) == " 1) ") {
        const std::string report = Trimmed(RowText(23).substr(4, 72));
        if (report.empty()) {
            backend_.ScriptText("1\r");
        } else {
            run.reports.push_back(report);
            backend_.Script({kEsc});
        }
    }
}

void FaultsTest::ExpectNothingHalfWritten(bool killed) {
    const bool loose = fs::exists(dir() / kFile);
    const bool moved = fs::exists(dir() / kBase / kFile);
    EXPECT_NE(loose, moved) << "the container is in exactly one place";
    for (const std::string& name : Tree()) {
        SCOPED_TRACE(name);
        const std::string leaf = fs::path(name).filename().string();
        if (StartsWith(leaf, ".")) {
            // Only a process killed while it wrote leaves its temporary; the next start
            // removes it.
            EXPECT_TRUE(killed) << "a temporary file is left";
        } else if (name == kBase) {
            EXPECT_TRUE(fs::is_directory(dir() / name));
        } else if (name == kFile || name == kBase + "/" + kFile) {
            EXPECT_TRUE(Read(name) == container_) << "the container is not whole";
        } else if (name == kBase + ".set") {
            // A set file is trusted: it stands only beside its container, and whole.
            EXPECT_TRUE(moved) << "a set file without its container";
            EXPECT_EQ(testsupport::ReadText(dir() / name), kTitle + "\r\n" + kBase + "\r\n");
        } else if (name == "temp.txt") {
            const std::string list = testsupport::ReadText(dir() / name);
            EXPECT_TRUE(list == kFile + "\r\n" || list == kBase + ".set\r\n") << list;
        } else if (cleanTiles_.count(name) != 0) {
            // New and whole, or as it was before.
            const Bytes tile = Read(name);
            EXPECT_TRUE(tile == cleanTiles_.at(name) ||
                        (olderTiles_.count(name) != 0 && tile == olderTiles_.at(name)))
                << "a tile container is not whole";
        } else {
            ADD_FAILURE() << "a file nobody made on purpose";
        }
    }
}

std::string FaultsTest::ExpectFailureShown(const Outcome& failed,
                                           const std::vector<std::string>& operations,
                                           const std::string& reason) {
    EXPECT_FALSE(failed.boardUp) << "the failure went by unreported";
    if (failed.fatal.empty()) {
        // The chooser reports a directory it cannot make and a container it cannot move or
        // register, asks again and is left with Esc.
        EXPECT_EQ(failed.exitCode, 0);
        EXPECT_EQ(failed.reports.size(), 1u) << "neither a fatal message nor a report";
        if (!failed.reports.empty()) {
            EXPECT_TRUE(EndsWith(failed.reports[0], reason)) << failed.reports[0];
        }
        EXPECT_TRUE(fs::exists(dir() / kFile)) << "the container is no longer loose";
        EXPECT_FALSE(fs::exists(dir() / (kBase + ".set")));
        return "reported by the chooser";
    }
    EXPECT_EQ(failed.exitCode, 1);
    // The player reads it on a plain text screen.
    EXPECT_GE(failed.fatalScreen.size(), 2u);
    if (failed.fatalScreen.size() >= 2) {
        EXPECT_EQ(Trimmed(failed.fatalScreen[0]), "ZAT puzzle stopped:");
        EXPECT_EQ(Trimmed(failed.fatalScreen[1]), failed.fatal.substr(0, 80));
    }
    const std::string tail = "\": " + reason;
    std::string file;
    for (const std::string& operation : operations) {
        const std::string head = "Cannot " + operation + " \"";
        if (StartsWith(failed.fatal, head) && EndsWith(failed.fatal, tail) &&
            failed.fatal.size() > head.size() + tail.size())
            file =
                failed.fatal.substr(head.size(), failed.fatal.size() - head.size() - tail.size());
    }
    EXPECT_NE(file, "") << "the message names no operation and file as expected: " << failed.fatal;
    if (file.empty()) return "an unclear message";
    // What failed to be written anew is not there under its name, or still as it was.
    const std::string relative = Relative(file);
    if (fs::exists(dir() / relative)) {
        EXPECT_TRUE(olderTiles_.count(relative) != 0 && Read(relative) == olderTiles_.at(relative))
            << file << " is left";
    }
    if (IsTileContainer(file)) return "fatal, a tile container named";
    return "fatal, " + file + " named";
}

void FaultsTest::ExpectRegisteredAndPlayed(const Outcome& run) {
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.fatal, "");
    EXPECT_TRUE(run.reports.empty()) << run.reports.front();
    EXPECT_TRUE(run.boardUp) << "no game board came up";
    EXPECT_EQ(run.tilesAtBoard, kCells) << "the board plays the tiles of the animation chosen";
    EXPECT_EQ(run.openFilesAtBoard, kCells) << "the tile slots at the board";
    std::vector<std::string> expected = {kBase, kBase + ".set", kBase + "/" + kFile, "temp.txt"};
    for (const auto& [name, bytes] : cleanTiles_) expected.push_back(name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Tree(), expected);
    EXPECT_TRUE(Read(kBase + "/" + kFile) == container_) << "the container is not whole";
    EXPECT_EQ(testsupport::ReadText(dir() / (kBase + ".set")), kTitle + "\r\n" + kBase + "\r\n");
    for (const auto& [name, bytes] : cleanTiles_)
        EXPECT_TRUE(Read(name) == bytes) << name << " differs from a clean cut";
}

std::vector<std::string> FaultsTest::Tree() const {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir()))
        names.push_back(fs::relative(e.path(), dir()).generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

Bytes FaultsTest::Read(const std::string& relative) const {
    return testsupport::ReadBytes(dir() / relative);
}

}  // namespace faultstest
