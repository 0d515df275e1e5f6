// Hostile media given to zat import, made here at test time: playlists and lists naming
// files the test made (whose pictures must not come into the container), pipes, patterns
// that are also file names, a picture bomb and truncated videos.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "import/import.h"
#include "tests/import/import_fixture.h"

namespace importtest {
namespace {

namespace fs = std::filesystem;

// A picture of one colour; `colour` as ffmpeg names it.
bool MakePicture(const fs::path& path, const std::string& colour) {
    return Ffmpeg({"-f", "lavfi", "-i", "color=" + colour + ":size=64x48", "-frames:v", "1",
                   path.string()});
}

// The colour of the container's first pixel of its first frame.
std::array<int, 3> FirstColour(const Container& c) {
    if (c.frames.empty() || c.frames[0].pixels.empty()) return {-1, -1, -1};
    const int i = c.frames[0].pixels[0];
    return {c.palette[std::size_t(3 * i)], c.palette[std::size_t(3 * i + 1)],
            c.palette[std::size_t(3 * i + 2)]};
}

bool Reddish(const std::array<int, 3>& c) {
    return c[0] > 200 && c[1] < 60 && c[2] < 60;
}

struct HostileCase {
    std::string name;
    std::function<std::string(const fs::path& dir)> make;  // returns the input
    int code;
    std::string message;  // part of what is said on standard error
};

// Every file the test makes for a playlist or list to name is red: no frame of the
// container may be.
TEST_F(ImportTest, HostileMediaReadNoOtherFileAndNeverHang) {
    const std::string hls =
        "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\nred.ts\n"
        "#EXT-X-ENDLIST\n";
    const std::vector<HostileCase> cases = {
        {"an HLS playlist naming a local file",
         [&](const fs::path& d) {
             testsupport::WriteText(d / "list.m3u8", hls);
             return (d / "list.m3u8").string();
         },
         1, "playlists"},
        {"an HLS playlist named like a video",
         [&](const fs::path& d) {
             testsupport::WriteText(d / "holiday.mp4", hls);
             return (d / "holiday.mp4").string();
         },
         1, "holiday.mp4: not a video"},
        {"an HLS playlist whose segment is a pipe",
         [](const fs::path& d) {
             EXPECT_EQ(::mkfifo((d / "pipe.ts").c_str(), 0600), 0);
             testsupport::WriteText(d / "pipe.m3u8",
                                    "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\npipe.ts\n"
                                    "#EXT-X-ENDLIST\n");
             return (d / "pipe.m3u8").string();
         },
         1, "playlists"},
        {"an ffconcat list",
         [](const fs::path& d) {
             testsupport::WriteText(d / "list.mp4", "ffconcat version 1.0\nfile red.png\n");
             return (d / "list.mp4").string();
         },
         1, "list.mp4: not a video"},
        {"a pipe",
         [](const fs::path& d) {
             EXPECT_EQ(::mkfifo((d / "clip.mp4").c_str(), 0600), 0);
             return (d / "clip.mp4").string();
         },
         1, "clip.mp4: is a pipe"},
        {"a pipe inside a numbered sequence",
         [](const fs::path& d) {
             EXPECT_TRUE(MakePicture(d / "s1.png", "red"));
             EXPECT_EQ(::mkfifo((d / "s2.png").c_str(), 0600), 0);
             return (d / "s%d.png").string();
         },
         1, "s2.png: is a pipe"},
        {"a file named like a pattern, beside the files the pattern names",
         [](const fs::path& d) {
             EXPECT_TRUE(MakePicture(d / "a%d.png", "blue"));
             return (d / "a%d.png").string();
         },
         0, ""},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::TempDir d;
        ASSERT_TRUE(MakePicture(d / "red.png", "red"));
        ASSERT_TRUE(MakePicture(d / "a1.png", "red"));
        ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "color=red:size=64x48:rate=10", "-frames:v", "5",
                            "-f", "mpegts", (d / "red.ts").string()}));
        const std::string input = c.make(d.path());
        const Outcome o = Zat({"import", "-q", input, "-o", (d / "out.zat").string()});
        EXPECT_EQ(o.code, c.code) << o.err;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        if (c.code != 0) {
            EXPECT_FALSE(fs::exists(d / "out.zat"));
            continue;
        }
        const Container got = ReadContainer(d / "out.zat");
        ASSERT_TRUE(got.sound) << got.problem;
        EXPECT_FALSE(Reddish(FirstColour(got)));
    }
}

TEST_F(ImportTest, ATruncatedVideoKeepsTheFramesThatDecode) {
    const testsupport::TempDir d;
    // The index at the front, as for streaming: the frames before the cut still decode.
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=10", "-frames:v", "40",
                        "-pix_fmt", "yuv420p", "-movflags", "+faststart",
                        (d / "whole.mp4").string()}));
    auto bytes = testsupport::ReadBytes(d / "whole.mp4");
    bytes.resize(bytes.size() / 2);
    testsupport::WriteBytes(d / "cut.mp4", bytes);
    const Outcome o = Zat({"import", "-q", (d / "cut.mp4").string(), "-o", (d / "out.zat").string()});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_NE(o.err.find("cut.mp4: the rest of it is damaged"), std::string::npos) << o.err;
    const Container got = ReadContainer(d / "out.zat");
    ASSERT_TRUE(got.sound) << got.problem;
    EXPECT_GT(got.frames.size(), 0u);
    EXPECT_LT(got.frames.size(), 40u);
}

// Runs the zat program with its address space limited to `megabytes`; its exit status.
int ZatWithin(std::size_t megabytes, const std::vector<std::string>& args, std::string& err) {
    const testsupport::TempDir d;
    const fs::path errFile = d / "err";
    std::vector<std::string> words = {ZAT_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const rlimit limit{megabytes << 20, megabytes << 20};
        ::setrlimit(RLIMIT_AS, &limit);
        const int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    err = testsupport::ReadText(errFile);
    return status;
}

#if defined(__SANITIZE_ADDRESS__)
#define ZAT_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZAT_UNDER_ASAN 1
#endif
#endif

// A few kilobytes of GIF: one-pixel frames on a 5000 x 5000 screen, each decoded whole.
void WriteGifBomb(const fs::path& path, int frames) {
    std::vector<std::uint8_t> b = {'G', 'I', 'F', '8', '9', 'a', 0x88, 0x13, 0x88, 0x13, 0x80, 0, 0,
                                   0,   0,   0,   255, 255, 255};
    for (int i = 0; i < frames; ++i) {
        const std::vector<std::uint8_t> frame = {0x21, 0xF9, 4, 0, 10, 0, 0, 0,    0x2C,
                                                 std::uint8_t(i), 0, 0, 0, 1, 0, 1, 0,
                                                 0,    2,    2, 0x44, 1, 0};
        b.insert(b.end(), frame.begin(), frame.end());
    }
    b.push_back(0x3B);
    testsupport::WriteBytes(path, b);
}

TEST_F(ImportTest, APictureBombStaysWithinItsMemoryAndRunningOutIsSaid) {
#ifdef ZAT_UNDER_ASAN
    GTEST_SKIP() << "the sanitizer's own memory needs no address-space limit";
#endif
    const testsupport::TempDir d;
    WriteGifBomb(d / "bomb.gif", 12);
    const struct {
        std::size_t megabytes;
        int code;
        std::string message;
    } cases[] = {
        {1400, 0, ""},
        {300, 1, "zat: out of memory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.megabytes);
        std::string err;
        const int status = ZatWithin(
            c.megabytes,
            {"import", "-q", "--force", (d / "bomb.gif").string(), "-o", (d / "out.zat").string()},
            err);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << ": " << err;
        EXPECT_EQ(WEXITSTATUS(status), c.code) << err;
        EXPECT_EQ(err, c.message);
    }
    EXPECT_EQ(ReadContainer(d / "out.zat").frames.size(), 12u);
}

TEST_F(ImportTest, MoreFramesThanMemoryHoldsAreRefusedBeforeDecoding) {
    const testsupport::TempDir d;
    ASSERT_TRUE(MakePicture(d / "one.png", "red"));
    const std::string most = std::to_string(zatimport::MostFramesKept(640, 480));
    // A still picture of 30000 frames' length: 640 x 480 frames that would not fit.
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "color=red:size=64x48:rate=1", "-t", "3000",
                        "-c:v", "mpeg4", (d / "long.mkv").string()}));
    const Outcome o = Zat({"import", "-q", (d / "long.mkv").string(), "--size", "640x480",
                           "--max-frames", "30000", "-o", (d / "out.zat").string()});
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(o.err.find("more than " + most + " frames of 640 x 480"), std::string::npos)
        << o.err;
    EXPECT_FALSE(fs::exists(d / "out.zat"));
}

}  // namespace
}  // namespace importtest
