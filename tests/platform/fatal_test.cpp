// How the program ends: an exit code from anywhere, or the one fatal path.
#include <png.h>

#include "platform/console.h"
#include "platform/display.h"
#include "platform/fatal.h"
#include "platform/files/files.h"
#include "platform/testing/faults.h"
#include "platform/testing/png.h"
#include "tests/support/test_support.h"

namespace {

// ScreenText lets the tests look for a message on the simulated text screen without knowing the
// row it was printed on.
class FatalTest : public testsupport::HeadlessTest {
  protected:
    // Rows and columns count from 1, and the rows are joined with no separator, so a message
    // broken by the right edge still reads as one run.
    std::string ScreenText() {
        std::string s;
        for (int r = 1; r <= platform::TextRows(); ++r)
            for (int c = 1; c <= platform::TextColumns(); ++c) s += char(platform::CellAt(r, c).ch);
        return s;
    }
};

TEST_F(FatalTest, EndProgramGivesItsCodeFromDeepInside) {
    // The callback leaves through EndProgram, and RunProgram hands its code back to the caller; a
    // callback that simply returns counts as 0.
    EXPECT_EQ(platform::RunProgram([] { platform::EndProgram(0); }), 0);
    EXPECT_EQ(platform::RunProgram([] { platform::EndProgram(3); }), 3);
    EXPECT_EQ(platform::RunProgram([] {}), 0);
}

TEST_F(FatalTest, AFatalErrorNamesTheOperationAndFileRestoresTheScreenAndClosesFiles) {
    // Graphics mode and blanking are set first, so the later checks for 80x25 text and an
    // unblanked screen can pass only if the fatal path changed both.
    platform::SetVideoMode(platform::VideoMode::Graphics640x480);
    platform::SetBlanked(true);
    testing::internal::CaptureStderr();
    const int code = platform::RunProgram([] {
        // File 1 stays open on purpose: the final count of 0 then shows that the fatal path closed
        // it.
        ASSERT_FALSE(platform::Open(1, "open.bin", platform::OpenMode::Binary));
        // Armed after the first Open, so that a count of 1 falls on the second one.
        platform::InjectFault(platform::FaultKind::Create, 1);
        platform::Check(platform::Open(2, "FOO\\t0000001.pcx", platform::OpenMode::Binary),
                        "create", "FOO\\t0000001.pcx");
        ADD_FAILURE() << "the program went on after a fatal error";
    });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    const std::string message = "Cannot create \"FOO\\t0000001.pcx\": No space left on device";
    EXPECT_NE(err.find(message), std::string::npos) << err;
    // One text must reach three places: standard error, the backend and the text screen.
    EXPECT_EQ(backend().fatalMessage(), message);
    EXPECT_EQ(platform::CurrentVideoMode(), platform::VideoMode::Text80x25);
    EXPECT_FALSE(platform::IsBlanked());
    EXPECT_NE(ScreenText().find(message), std::string::npos);
    EXPECT_EQ(platform::OpenFileCount(), 0);
}

TEST_F(FatalTest, CheckPassesWhenThereIsNoError) {
    EXPECT_EQ(platform::RunProgram([] { platform::Check({}, "open", "x"); }), 0);
}

TEST_F(FatalTest, ScreenshotsArePngFilesOfWhatTheWindowShows) {
    platform::SetVideoMode(platform::VideoMode::Graphics320x200);
    platform::Pixels()[0] = 4;  // default red
    const auto path = dir() / "shot.png";
    ASSERT_TRUE(platform::WritePng(backend().Screenshot(), path.string()));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    // Set between the two read calls, this makes libpng deliver three bytes a pixel, so the buffer
    // is 320 * 200 * 3 = 192000 bytes.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    EXPECT_EQ(image.width, 320u);
    EXPECT_EQ(image.height, 200u);
    EXPECT_EQ(rgb[0], 0xAA);
    EXPECT_EQ(rgb[1], 0x00);
    EXPECT_EQ(rgb[3], 0x00);  // the next pixel is black
}

}  // namespace
