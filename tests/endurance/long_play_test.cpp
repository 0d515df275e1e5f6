// A game left running for an hour of virtual time, with keys now and then: the program must
// not run out of file numbers, leave scratch files behind or grow its memory.
#include <malloc.h>

#include <filesystem>

#include "ZAT2/ZAT2.h"
#include "ZATPUZZL/animation.h"
#include "ZATPUZZL/puzzle/board.h"
#include "ZATPUZZL/puzzle/games.h"
#include "ZATPUZZL/puzzle/tiles.h"
#include "graphics/graphics.h"
#include "platform/display.h"
#include "platform/files/files.h"
#include "platform/keyboard.h"
#include "platform/testing/faults.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
// The sanitizers make every file operation several times slower; a tenth of the hour still
// shows a leak of file numbers or scratch files, and they check the memory themselves.
constexpr long kPasses = 3'600;
constexpr bool kMeasureHeap = false;
#else
constexpr long kPasses = 36'000;  // an hour of 0.1 s passes
constexpr bool kMeasureHeap = true;
#endif

class LongPlayTest : public testsupport::HeadlessTest {
  protected:
    // A four-frame animation, registered and cut as the chooser leaves it.
    void MakeTiles() {
        graphics::DetectAdapter();
        graphics::SetMode320x200();
        fs::create_directory(dir() / "LONG");
        for (int f = 1; f <= 4; ++f) {
            auto pixels = platform::Pixels();
            for (size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = std::uint8_t((i % 320) / 20 + (i / 320) / 25 * 16 + f * 3);
            char name[32];
            std::snprintf(name, sizeof name, "LONG\\LONG%05d.PCX", f);
            graphics::SavePcx(0, 0, 319, 199, name);
        }
        zat2::PackFrames("LONG\\LONG", 5);
        for (int f = 1; f <= 4; ++f) {
            char name[32];
            std::snprintf(name, sizeof name, "LONG\\LONG%05d.PCX", f);
            platform::DeleteFile(name);
        }
        graphics::SetMode640x480();
        zatpuzzl::CutTiles("LONG", "LONG.ZAT");
    }
};

std::size_t HeapInUse() {
    return mallinfo2().uordblks;
}

TEST_F(LongPlayTest, AnHourOfPassesLeaksNoFileNumberWritesNothingAndHoldsItsMemory) {
    MakeTiles();
    const std::size_t filesBefore = std::size_t(platform::OpenFileCount());

    long passes = 0;
    long badFileCounts = 0;
    std::size_t heapAtWarmUp = 0;
    const std::string keys[] = {std::string("\0M", 2), std::string("\0P", 2), " ",
                                std::string("\0K", 2), std::string("\0H", 2), " "};
    backend().SetPollHook([&](platform::HeadlessBackend&) {
        // The games poll once a pass; tiles hold 12 file numbers between frames.
        ++passes;
        if (platform::OpenFileCount() != 12) ++badFileCounts;
        if (passes == 500) heapAtWarmUp = HeapInUse();
        if (passes % 37 == 0) platform::PushKey(keys[(passes / 37) % 6]);
        if (passes >= kPasses) platform::PushKey("\x1B");
    });
    // A shuffle that the keys happen to solve starts a new game, as the player would.
    // Frames are shown from the containers' bytes: nothing is created or written meanwhile.
    platform::ClearFaults();
    int games = 0;
    while (passes < kPasses) {
        graphics::SetMode320x200();
        zatpuzzl::Board board{};
        zatpuzzl::SetUpBoard(board, "LONG");
        if (games++ % 2 == 0) {
            zatpuzzl::PlaySwapGame(board, zatpuzzl::Animation{"LONG.ZAT", "LONG", ""});
        } else {
            zatpuzzl::PlaySliderGame(board, zatpuzzl::Animation{"LONG.ZAT", "LONG", ""});
        }
        platform::ClearKeyBuffer();
    }
    backend().SetPollHook(nullptr);

    EXPECT_GE(passes, kPasses);
    EXPECT_GE(backend().Now(), double(kPasses) * 0.1);
    EXPECT_EQ(badFileCounts, 0);
    EXPECT_EQ(platform::FaultableOperations(platform::FaultKind::Create), 0);
    EXPECT_EQ(platform::FaultableOperations(platform::FaultKind::Write), 0);
    EXPECT_EQ(platform::FaultableOperations(platform::FaultKind::Rename), 0);
    EXPECT_EQ(std::size_t(platform::OpenFileCount()), filesBefore)
        << "every slot closed at the end";
    EXPECT_EQ(platform::FreeFile(), 1);
    if (kMeasureHeap) {
        const std::size_t grown = HeapInUse() > heapAtWarmUp ? HeapInUse() - heapAtWarmUp : 0;
        EXPECT_LT(grown, 64u * 1024u) << "the heap grew while the game went on";
    }
}

}  // namespace
