// Decoding with FFmpeg's libraries: every input's best video stream, frames picked on the
// output's time grid as they come, each picked frame cropped (or padded) and scaled at
// once, so that memory grows with the output frames only.
#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "import/import.h"
#include "platform/display.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}
#include <zstd.h>

namespace fs = std::filesystem;

namespace zatimport {

namespace {

// FFmpeg's own last error message, which often says more than its error code: kept to
// explain a failure, never printed on its own.
std::mutex logLock;
std::string lastLog;

void KeepLog(void*, int level, const char* format, va_list args) {
    if (level > AV_LOG_ERROR) return;
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (text.empty()) return;
    const std::lock_guard<std::mutex> hold(logLock);
    lastLog = text;
}

// " (what FFmpeg said)", or nothing.
std::string Said() {
    const std::lock_guard<std::mutex> hold(logLock);
    return lastLog.empty() ? std::string() : " (" + lastLog + ")";
}

// Whether FFmpeg found a format it may not read (a playlist, a manifest, a list of files).
bool FormatRefused() {
    const std::lock_guard<std::mutex> hold(logLock);
    return lastLog.find("not on whitelist") != std::string::npos;
}

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

struct FormatCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScalerFreer {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;

// Threads for a decoder: beyond these, each adds memory more than speed.
constexpr unsigned kDecodingThreads = 6;
// Threads scaling the picked frames, when there are cores enough.
constexpr unsigned kScalingThreads = 2;

// Where the source picture goes: the part of the source taken (x, y, w, h in source pixels)
// and the rectangle of the output it fills.
struct Placement {
    int srcX = 0, srcY = 0, srcW = 0, srcH = 0;
    int outX = 0, outY = 0, outW = 0, outH = 0;
};

// A source taller than wide, cropped: the crop keeps its top.
bool KeepsTop(int sw, int sh, AVRational sar, const Settings& s) {
    const double pixelAspect = sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 1.0;
    return s.fit == Fit::Crop && sw * pixelAspect < sh;
}

Placement Place(int sw, int sh, AVRational sar, const Settings& s) {
    Placement p{0, 0, sw, sh, 0, 0, s.width, s.height};
    const double pixelAspect = sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 1.0;
    const double aspect = sw * pixelAspect / sh;
    if (s.fit == Fit::Crop) {
        if (aspect > kShownAspect) {
            p.srcW = std::clamp(int(std::lround(sh * kShownAspect / pixelAspect)), 1, sw);
            p.srcX = (sw - p.srcW) / 2;
        } else {
            p.srcH = std::clamp(int(std::lround(sw * pixelAspect / kShownAspect)), 1, sh);
            // A picture taller than wide has the heads and faces at its top, not its middle.
            p.srcY = KeepsTop(sw, sh, sar, s) ? 0 : (sh - p.srcH) / 2;
        }
    } else if (s.fit == Fit::Pad) {
        if (aspect > kShownAspect) {
            p.outH = std::clamp(int(std::lround(s.height * kShownAspect / aspect)), 1, s.height);
            p.outY = (s.height - p.outH) / 2;
        } else {
            p.outW = std::clamp(int(std::lround(s.width * aspect / kShownAspect)), 1, s.width);
            p.outX = (s.width - p.outW) / 2;
        }
    }
    return p;
}

// Turns picked source frames into output frames.
class Scaler {
  public:
    explicit Scaler(const Settings& s) : settings_(s) {}

    // The output frame for `frame`, in red-green-blue; transparent parts come out black.
    std::string Scale(const AVFrame* frame, AVRational sar, std::vector<std::uint8_t>& rgb) {
        const Placement p = Place(frame->width, frame->height, sar, settings_);
        FramePtr cropped(av_frame_clone(frame));
        if (!cropped) return "out of memory";
        cropped->crop_left = std::size_t(p.srcX);
        cropped->crop_top = std::size_t(p.srcY);
        cropped->crop_right = std::size_t(frame->width - p.srcX - p.srcW);
        cropped->crop_bottom = std::size_t(frame->height - p.srcY - p.srcH);
        if (av_frame_apply_cropping(cropped.get(), AV_FRAME_CROP_UNALIGNED) < 0) {
            // Formats with several pixels to a byte cannot be cut inside a byte: they are
            // taken whole.
            cropped.reset(av_frame_clone(frame));
            if (!cropped) return "out of memory";
        }
        const auto format = AVPixelFormat(cropped->format);
        scaler_.reset(sws_getCachedContext(scaler_.release(), cropped->width, cropped->height,
                                           format, p.outW, p.outH, AV_PIX_FMT_RGBA, SWS_BICUBIC,
                                           nullptr, nullptr, nullptr));
        if (!scaler_)
            return std::string("cannot convert pictures of ") +
                   (av_get_pix_fmt_name(format) ? av_get_pix_fmt_name(format) : "?");
        MatchColourSpace(cropped.get());
        rgba_.resize(std::size_t(p.outW) * std::size_t(p.outH) * 4);
        std::uint8_t* out[4] = {rgba_.data(), nullptr, nullptr, nullptr};
        const int outStride[4] = {p.outW * 4, 0, 0, 0};
        sws_scale(scaler_.get(), cropped->data, cropped->linesize, 0, cropped->height, out,
                  outStride);

        rgb.assign(std::size_t(settings_.width) * std::size_t(settings_.height) * 3, 0);
        for (int y = 0; y < p.outH; ++y) {
            const std::uint8_t* in = rgba_.data() + std::size_t(y) * std::size_t(p.outW) * 4;
            std::uint8_t* o =
                rgb.data() +
                (std::size_t(y + p.outY) * std::size_t(settings_.width) + std::size_t(p.outX)) * 3;
            for (int x = 0; x < p.outW; ++x, in += 4, o += 3) {
                const unsigned a = in[3];
                for (int c = 0; c < 3; ++c) o[c] = std::uint8_t((in[c] * a + 127) / 255);
            }
        }
        return {};
    }

  private:
    // YUV sources are converted with the matrix and range their frames declare.
    void MatchColourSpace(const AVFrame* f) {
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(f->format));
        if (!d || (d->flags & AV_PIX_FMT_FLAG_RGB) || (d->flags & AV_PIX_FMT_FLAG_PAL)) return;
        int* inverse = nullptr;
        int* table = nullptr;
        int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
        if (sws_getColorspaceDetails(scaler_.get(), &inverse, &srcRange, &table, &dstRange,
                                     &brightness, &contrast, &saturation) < 0)
            return;
        const int space = f->colorspace == AVCOL_SPC_UNSPECIFIED || f->colorspace == AVCOL_SPC_RGB
                              ? SWS_CS_DEFAULT
                              : int(f->colorspace);
        const int full = f->color_range == AVCOL_RANGE_JPEG ? 1 : srcRange;
        sws_setColorspaceDetails(scaler_.get(), sws_getCoefficients(space), full, table, dstRange,
                                 brightness, contrast, saturation);
    }

    Settings settings_;
    std::unique_ptr<SwsContext, ScalerFreer> scaler_;
    std::vector<std::uint8_t> rgba_;
};

// Scales the picked frames and keeps them, beside the decoding: on threads of their own,
// each scaling a frame while the others scale the next ones, and keeping them in the order
// given. At most one frame waits for them, so that the decoder's pictures held stay few.
class Keeper {
  public:
    Keeper(const Settings& s, Frames& frames) : frames_(frames) {
        const unsigned count = std::thread::hardware_concurrency() >= 4 ? kScalingThreads : 1;
        for (unsigned i = 0; i < count; ++i) scalers_.push_back(std::make_unique<Scaler>(s));
        try {
            for (unsigned i = 0; i < count; ++i)
                threads_.emplace_back([this, i] { Run(*scalers_[i]); });
        } catch (const std::system_error&) {
            // With no thread to spare the frames are kept as they are given.
        }
    }
    ~Keeper() { Close(); }
    Keeper(const Keeper&) = delete;
    Keeper& operator=(const Keeper&) = delete;

    // `frame` becomes the next `count` output frames. Waits while another frame waits;
    // gives the first failure so far.
    std::string Keep(FramePtr frame, AVRational sar, int count) {
        std::unique_lock<std::mutex> lock(lock_);
        changed_.wait(lock, [this] { return !waiting_; });
        if (!error_.empty()) return error_;
        Job job{std::move(frame), sar, count, given_++};
        if (threads_.empty()) {
            lock.unlock();
            Process(*scalers_[0], job, false, rgb_);
            const std::lock_guard<std::mutex> hold(lock_);
            return error_;
        }
        job_ = std::move(job);
        waiting_ = true;
        changed_.notify_all();
        return {};
    }

    // Waits until every frame given is kept; the first failure.
    std::string Close() {
        {
            std::unique_lock<std::mutex> lock(lock_);
            changed_.wait(lock, [this] { return !waiting_ && kept_ == given_; });
            closing_ = true;
        }
        changed_.notify_all();
        for (std::thread& t : threads_)
            if (t.joinable()) t.join();
        return error_;
    }

  private:
    struct Job {
        FramePtr frame;
        AVRational sar{1, 1};
        int count = 0;
        std::uint64_t number = 0;  // in the order given
    };

    void Run(Scaler& scaler) {
        std::vector<std::uint8_t> rgb;
        for (;;) {
            Job job;
            bool failed = false;
            {
                std::unique_lock<std::mutex> lock(lock_);
                changed_.wait(lock, [this] { return waiting_ || closing_; });
                if (!waiting_) return;
                job = std::move(job_);
                waiting_ = false;
                failed = !error_.empty();
            }
            changed_.notify_all();
            Process(scaler, job, failed, rgb);
        }
    }

    // Scales the job's frame, waits for its turn, and adds it.
    void Process(Scaler& scaler, Job& job, bool failed, std::vector<std::uint8_t>& rgb) {
        std::string e;
        try {
            if (!failed) e = scaler.Scale(job.frame.get(), job.sar, rgb);
        } catch (const std::bad_alloc&) {
            e = "out of memory";
        }
        job.frame.reset();
        {
            // Frames are added one thread at a time, in turn; the others scale meanwhile.
            std::unique_lock<std::mutex> lock(lock_);
            changed_.wait(lock, [&] { return kept_ == job.number; });
            failed = failed || !error_.empty();
        }
        try {
            if (!failed && e.empty())
                for (int i = 0; i < job.count; ++i) frames_.Add(rgb);
        } catch (const std::bad_alloc&) {
            e = "out of memory";
        }
        {
            const std::lock_guard<std::mutex> hold(lock_);
            if (!e.empty() && error_.empty()) error_ = e;
            ++kept_;
        }
        changed_.notify_all();
    }

    Frames& frames_;
    std::vector<std::unique_ptr<Scaler>> scalers_;
    std::vector<std::uint8_t> rgb_;  // for frames kept as they are given
    std::mutex lock_;
    std::condition_variable changed_;
    Job job_;
    bool waiting_ = false, closing_ = false;
    std::uint64_t given_ = 0, kept_ = 0;
    std::string error_;
    std::vector<std::thread> threads_;
};

std::string TooManyFrames(const Settings& s) {
    return "more than " + std::to_string(MostFramesKept(s.width, s.height)) + " frames of " +
           std::to_string(s.width) + " x " + std::to_string(s.height) + " would take more than " +
           std::to_string(kKeptMemory >> 20) +
           " MB; take fewer (--max-frames, --duration) or a smaller --size";
}

// The output time grid and the frames picked on it. The frames themselves are kept by the
// keeper: `frames` is not touched here until Close.
class Picker {
  public:
    Picker(const Settings& s, Frames& frames, const Progress& progress)
        : s_(s), progress_(progress), keeper_(s, frames) {
        if (s.duration >= 0) {
            const double wanted = std::ceil(s.duration * s.fps - 1e-9);
            limit_ = int(std::min<double>(wanted, s.frameCap));
        } else {
            limit_ = s.frameCap;
        }
    }

    bool Full() const { return picked_ >= limit_; }
    int Limit() const { return limit_; }
    int Expected(double sourceSeconds) const {
        if (sourceSeconds <= 0) return 0;
        const double left = std::max(0.0, sourceSeconds - s_.start);
        return std::min(limit_, std::max(1, int(std::ceil(left * s_.fps - 1e-9))));
    }

    // A source frame that comes on screen at `time` (seconds on the whole timeline).
    std::string Offer(const AVFrame* frame, double time, AVRational sar) {
        if (held_ && time > NextTime()) {
            if (std::string e = EmitHeldUntil(time); !e.empty()) return e;
        }
        if (Full()) return {};
        held_.reset(av_frame_clone(frame));
        if (!held_) return "out of memory";
        heldSar_ = sar;
        return {};
    }

    // The held frame stays on screen until `end`.
    std::string Finish(double end) {
        if (!held_) return {};
        return EmitHeldUntil(end);
    }

    // A source frame the grid has no room for is left: the source went on past the cap.
    void NoteBeyond() {
        if (Full() && limit_ == s_.frameCap) capped_ = true;
    }

    // Waits for the frames picked to be kept; the first failure.
    std::string Close(Frames& frames) {
        held_.reset();
        std::string e = keeper_.Close();
        frames.capped = capped_;
        return e;
    }

  private:
    double NextTime() const { return s_.start + double(picked_) / s_.fps; }

    // Each held frame is shown on one run of grid times, before the next frame replaces it.
    std::string EmitHeldUntil(double end) {
        int count = 0;
        while (picked_ + count < limit_ && s_.start + double(picked_ + count) / s_.fps < end - 1e-9)
            ++count;
        if (count == 0) return {};
        if (picked_ + count > MostFramesKept(s_.width, s_.height)) return TooManyFrames(s_);
        picked_ += count;
        if (std::string e = keeper_.Keep(std::move(held_), heldSar_, count); !e.empty()) return e;
        if (progress_) progress_(picked_, expected);
        return {};
    }

  public:
    int expected = 0;

  private:
    Settings s_;
    const Progress& progress_;
    int limit_ = 0;
    int picked_ = 0;
    bool capped_ = false;
    FramePtr held_;
    AVRational heldSar_{1, 1};
    Keeper keeper_;
};

// A pattern is read as a numbered sequence unless a file has that very name.
bool AsSequence(const std::string& input) {
    std::error_code ec;
    return IsSequencePattern(input) && !fs::exists(fs::symlink_status(input, ec));
}

// The demuxers an input may be read with: each reads the one file it is given and opens
// no other file or address (no playlists, manifests, concatenation lists or references).
// A numbered sequence is read by image2, whose members are checked before it runs.
constexpr const char* kReadableFormats =
    "mov,matroska,webm,avi,flv,gif,apng,mpegts,mpeg,ogg,asf,ivf,nut,mxf,dv,rm,m4v,h264,hevc,"
    "mjpeg,obu,yuv4mpegpipe,image2,png_pipe,jpeg_pipe,bmp_pipe,webp_pipe,tiff_pipe,gif_pipe,"
    "qoi_pipe,pcx_pipe,psd_pipe,ppm_pipe,pgm_pipe,pbm_pipe,pam_pipe,sgi_pipe,dds_pipe,"
    "j2k_pipe,jpegls_pipe,jpegxl_pipe,xwd_pipe,sunrast_pipe,xbm_pipe,xpm_pipe,exr_pipe,"
    "dpx_pipe,pictor_pipe,photocd_pipe";

// What a file that is there but not a regular file is called in a refusal.
std::string NotAFile(const std::string& input, const fs::file_status& st) {
    if (fs::is_directory(st)) return input + ": is a directory, not a video or picture";
    if (fs::is_fifo(st)) return input + ": is a pipe, not a file; only files are read";
    return input + ": is not a regular file; only files are read";
}

// True when `leaf` is a member of the numbered sequence `pattern` (prefix, %d or %0Nd,
// suffix): what image2 may open for it.
bool InSequence(const std::string& pattern, const std::string& leaf) {
    const std::size_t percent = pattern.find('%');
    std::size_t d = percent + 1;
    while (d < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[d]))) ++d;
    const std::string prefix = pattern.substr(0, percent), suffix = pattern.substr(d + 1);
    if (leaf.size() <= prefix.size() + suffix.size() || leaf.rfind(prefix, 0) != 0 ||
        leaf.compare(leaf.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string digits =
        leaf.substr(prefix.size(), leaf.size() - prefix.size() - suffix.size());
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// Refuses inputs that are not there or not regular files before FFmpeg opens them: a pipe
// or a device would make the importer wait for ever. Every member of a numbered sequence
// is looked at as well.
std::string CheckPath(const std::string& input) {
    std::error_code ec;
    if (AsSequence(input)) {
        const fs::path folder = fs::path(input).parent_path();
        if (!folder.empty() && !fs::is_directory(folder, ec)) return input + ": no such directory";
        const std::string pattern = fs::path(input).filename().string();
        for (const auto& entry : fs::directory_iterator(folder.empty() ? "." : folder, ec)) {
            const std::string leaf = entry.path().filename().string();
            if (!InSequence(pattern, leaf)) continue;
            const fs::file_status st = fs::status(entry.path(), ec);
            if (!fs::is_regular_file(st)) return NotAFile((folder / leaf).string(), st);
        }
        return {};
    }
    const fs::file_status st = fs::status(input, ec);
    if (!fs::exists(st)) return input + ": no such file";
    if (!fs::is_regular_file(st)) return NotAFile(input, st);
    if (fs::file_size(input, ec) == 0) return input + ": is empty";
    return {};
}

// Decoded source pictures held at once besides the decoder's threads: the one the decoder
// hands over, the one the picker holds, the one waiting for a scaler and one each scaler
// works on.
constexpr std::int64_t kPicturesBesideThreads = 3 + kScalingThreads;

// How many decoding threads fit the memory bound for pictures of `pixels`; 0 when not even
// one does. A decoded picture is taken at four bytes a pixel, the most its formats use.
int DecodingThreadsFor(std::int64_t pixels) {
    const std::int64_t picture = std::max<std::int64_t>(pixels, 1) * 4;
    const std::int64_t fit = kDecodingMemory / picture - kPicturesBesideThreads;
    const auto wanted = std::int64_t(std::clamp(std::thread::hardware_concurrency(), 1u,
                                                kDecodingThreads));
    return int(std::clamp<std::int64_t>(fit, 0, wanted));
}

// One input, decoded onto the timeline from `offset` seconds; `offset` moves to its end. A
// still picture stays `stillSeconds` on screen; `still` tells whether the input was one.
std::string DecodeOne(const std::string& input, const Settings& s, double stillSeconds,
                      Picker& picker, double& offset, Frames& frames, bool& still) {
    still = false;
    if (std::string e = CheckPath(input); !e.empty()) return e;
    {
        const std::lock_guard<std::mutex> hold(logLock);
        lastLog.clear();
    }
    AVDictionary* options = nullptr;
    // Only files are read: a name never makes the importer open a network address or run
    // another protocol.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", kReadableFormats, 0);
    const AVInputFormat* format = nullptr;
    const bool sequence = AsSequence(input);
    // A file named like a pattern is that file, never the numbered files beside it.
    av_dict_set(&options, "pattern_type", sequence ? "sequence" : "none", 0);
    if (sequence) {
        format = av_find_input_format("image2");
        // One picture for every output frame.
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.6g", s.fps);
        av_dict_set(&options, "framerate", rate, 0);
    }
    AVFormatContext* raw = nullptr;
    const std::string url = "file:" + input;
    int err = avformat_open_input(&raw, url.c_str(), format, &options);
    av_dict_free(&options);
    // An interrupt that lands while the input is opened is the player's stop, not a fault of
    // the file.
    const auto interrupted = [&s] { return s.stopped && s.stopped(); };
    if (err < 0) {
        if (interrupted()) return "interrupted; nothing was written";
        if (err == AVERROR(ENOMEM)) return "out of memory";
        if (FormatRefused())
            return input +
                   ": not a video, animation or picture that is read here (playlists and lists "
                   "of other files never are)";
        if (err == AVERROR_INVALIDDATA)
            return input + ": not a video, animation or picture that can be read, or damaged" +
                   Said();
        return input + ": cannot be opened: " + ErrorText(err) + Said();
    }
    std::unique_ptr<AVFormatContext, FormatCloser> fmt(raw);
    if ((err = avformat_find_stream_info(fmt.get(), nullptr)) < 0)
        return interrupted() ? "interrupted; nothing was written"
                             : input + ": cannot be read: " + ErrorText(err);
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(fmt.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0 || !codec) return input + ": holds no video or picture";
    AVStream* stream = fmt->streams[index];
    const AVCodecParameters* par = stream->codecpar;
    if (par->width > kLargestSourceSide || par->height > kLargestSourceSide ||
        std::int64_t(par->width) * par->height > kLargestSourcePixels)
        return input + ": its pictures are " + std::to_string(par->width) + " x " +
               std::to_string(par->height) + " pixels; at most " +
               std::to_string(kLargestSourcePixels / 1'000'000) + " million are taken";
    if (KeepsTop(par->width, par->height, av_guess_sample_aspect_ratio(fmt.get(), stream, nullptr),
                 s))
        frames.topKept = true;
    const int threads = DecodingThreadsFor(std::int64_t(par->width) * par->height);
    if (threads == 0)
        return input + ": its pictures are " + std::to_string(par->width) + " x " +
               std::to_string(par->height) + " pixels; decoding them would take more than " +
               std::to_string(kDecodingMemory >> 20) + " MB";
    if (fmt->duration > 0) frames.sourceSeconds = offset + double(fmt->duration) / AV_TIME_BASE;
    picker.expected = picker.Expected(frames.sourceSeconds);
    if (picker.expected > MostFramesKept(s.width, s.height)) return TooManyFrames(s);

    std::unique_ptr<AVCodecContext, CodecFreer> dec(avcodec_alloc_context3(codec));
    if (!dec || avcodec_parameters_to_context(dec.get(), par) < 0) return "out of memory";
    dec->max_pixels = kLargestSourcePixels;
    // Each decoding thread holds pictures and tables of its own: at 1920 x 1080 about 5 MB.
    dec->thread_count = threads;
    if ((err = avcodec_open2(dec.get(), codec, nullptr)) < 0)
        return input + ": cannot decode its " + avcodec_get_name(par->codec_id) +
               " video: " + ErrorText(err);

    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!packet || !frame) return "out of memory";
    const double timeBase = av_q2d(stream->time_base);
    const std::int64_t origin = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    const AVRational guessed = av_guess_frame_rate(fmt.get(), stream, nullptr);
    const double sourceStep = guessed.num > 0 && guessed.den > 0 ? 1 / av_q2d(guessed) : 1 / s.fps;
    double last = -1, lastLength = sourceStep;
    int decoded = 0;
    bool ended = false;
    bool damaged = false;  // the decoding stopped at damage after some frames

    auto receive = [&]() -> std::string {
        for (;;) {
            const int r = avcodec_receive_frame(dec.get(), frame.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return {};
            if (r < 0) {
                if (r == AVERROR(ENOMEM)) return "out of memory";
                // Frames decoded before the damage stand; the rest is left.
                if (decoded == 0) return input + ": damaged: " + ErrorText(r) + Said();
                damaged = true;
                return {};
            }
            ++decoded;
            double t = frame->best_effort_timestamp != AV_NOPTS_VALUE
                           ? double(frame->best_effort_timestamp - origin) * timeBase
                           : (last < 0 ? 0 : last + lastLength);
            // Frames that claim to come before their predecessor are shown after it.
            if (t < last) t = last;
            const double length =
                frame->pkt_duration > 0 ? double(frame->pkt_duration) * timeBase : sourceStep;
            if (picker.Full()) {
                picker.NoteBeyond();
                ended = true;
                av_frame_unref(frame.get());
                return {};
            }
            const AVRational sar = av_guess_sample_aspect_ratio(fmt.get(), stream, frame.get());
            if (std::string e = picker.Offer(frame.get(), offset + t, sar); !e.empty()) return e;
            last = t;
            lastLength = length;
            av_frame_unref(frame.get());
        }
    };

    int invalid = 0;  // packets the decoder refused, in a row
    while (!ended && !damaged) {
        if (s.stopped && s.stopped()) return "interrupted; nothing was written";
        err = av_read_frame(fmt.get(), packet.get());
        if (err == AVERROR_EOF) break;
        if (err == AVERROR(ENOMEM)) return "out of memory";
        if (err < 0) {
            if (decoded == 0) return input + ": cannot be read: " + ErrorText(err);
            damaged = true;  // a damaged tail: what was decoded stands
            break;
        }
        if (packet->stream_index == index) {
            const int sent = avcodec_send_packet(dec.get(), packet.get());
            av_packet_unref(packet.get());
            if (sent == AVERROR(ENOMEM)) return "out of memory";
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
                if (decoded == 0) return input + ": damaged: " + ErrorText(sent);
                damaged = true;
                break;
            }
            invalid = sent == AVERROR_INVALIDDATA ? invalid + 1 : 0;
            if (std::string e = receive(); !e.empty()) return e;
        } else {
            av_packet_unref(packet.get());
        }
    }
    if (!ended) {
        avcodec_send_packet(dec.get(), nullptr);
        if (std::string e = receive(); !e.empty()) return e;
    }
    if (decoded == 0) return input + ": no picture in it could be decoded" + Said();
    still = decoded == 1;
    if (damaged || invalid > 0) frames.damaged = input;
    if (ended) return {};
    // A still picture stays its own time, whatever rate its format claims.
    const double end = offset + last + (still ? stillSeconds : lastLength);
    if (std::string e = picker.Finish(end); !e.empty()) return e;
    offset = end;
    return {};
}

}  // namespace

struct Frames::Compressor {
    ZSTD_CCtx* context = ZSTD_createCCtx();
    ~Compressor() { ZSTD_freeCCtx(context); }
};

Frames::Frames() = default;
Frames::~Frames() = default;
Frames::Frames(Frames&&) noexcept = default;
Frames& Frames::operator=(Frames&&) noexcept = default;

namespace {

std::size_t PackedSize(std::size_t pixels) {
    return 2 * pixels + (pixels + 3) / 4;
}

// The fastest level: most of what can be gained, at a small part of the decoding's time.
constexpr int kCompression = 1;

}  // namespace

// For every 8-bit component, the six-bit level whose widened value lies nearest to it (the
// lower of two as near): what the game can show closest to it, where dropping the two low
// bits would be up to 3 off, and always on the dark side.
constexpr std::array<std::uint8_t, 256> kNearestLevel = [] {
    std::array<std::uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        int best = 0;
        for (int level = 1; level < 64; ++level) {
            const int d = platform::Widen(unsigned(level)) - v;
            const int bestD = platform::Widen(unsigned(best)) - v;
            if (d * d < bestD * bestD) best = level;
        }
        table[std::size_t(v)] = std::uint8_t(best);
    }
    return table;
}();

// Six bits of red and green and the top four of blue in a 16-bit word, the two low bits of
// blue four to a byte after the words.
void Frames::Add(const std::vector<std::uint8_t>& rgb) {
    const std::size_t n = rgb.size() / 3;
    if (histogram_.empty()) histogram_.assign(kColours, 0);
    std::vector<std::uint8_t>& p = packing_;
    p.assign(PackedSize(n), 0);
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned r = kNearestLevel[rgb[3 * i]], g = kNearestLevel[rgb[3 * i + 1]],
                       b = kNearestLevel[rgb[3 * i + 2]];
        const unsigned word = (r << 10) | (g << 4) | (b >> 2);
        p[2 * i] = std::uint8_t(word);
        p[2 * i + 1] = std::uint8_t(word >> 8);
        p[2 * n + i / 4] = std::uint8_t(p[2 * n + i / 4] | ((b & 3) << (2 * (i % 4))));
        std::uint32_t& count = histogram_[(word << 2) | (b & 3)];
        if (count != UINT32_MAX) ++count;
    }
    if (!compressor_) compressor_ = std::make_unique<Compressor>();
    compressing_.resize(ZSTD_compressBound(p.size()));
    const std::size_t size =
        compressor_->context
            ? ZSTD_compressCCtx(compressor_->context, compressing_.data(), compressing_.size(),
                                p.data(), p.size(), kCompression)
            : p.size();
    if (ZSTD_isError(size) || size >= p.size())
        stored_.push_back(p);
    else
        stored_.emplace_back(compressing_.begin(), compressing_.begin() + std::ptrdiff_t(size));
}

void Frames::Unpack(std::size_t index, std::vector<std::uint8_t>& packed) const {
    const std::vector<std::uint8_t>& s = stored_[index];
    packed.resize(PackedSize(std::size_t(width) * std::size_t(height)));
    if (s.size() == packed.size()) {
        packed = s;
        return;
    }
    // Only memory running out can make what was compressed here fail to come back.
    if (ZSTD_decompress(packed.data(), packed.size(), s.data(), s.size()) != packed.size())
        throw std::bad_alloc();
}

void Frames::GetColours(std::size_t index, std::vector<std::uint32_t>& colours) const {
    std::vector<std::uint8_t> p;
    Unpack(index, p);
    const std::size_t n = std::size_t(width) * std::size_t(height);
    colours.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned word = p[2 * i] | (unsigned(p[2 * i + 1]) << 8);
        colours[i] = (word << 2) | ((p[2 * n + i / 4] >> (2 * (i % 4))) & 3);
    }
}

void Frames::Get(std::size_t index, std::vector<std::uint8_t>& rgb) const {
    std::vector<std::uint8_t> p;
    Unpack(index, p);
    const std::size_t n = std::size_t(width) * std::size_t(height);
    rgb.resize(3 * n);
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned word = p[2 * i] | (unsigned(p[2 * i + 1]) << 8);
        const unsigned low = (p[2 * n + i / 4] >> (2 * (i % 4))) & 3;
        rgb[3 * i] = platform::Widen(word >> 10);
        rgb[3 * i + 1] = platform::Widen((word >> 4) & 63);
        rgb[3 * i + 2] = platform::Widen(((word & 15) << 2) | low);
    }
}

void Frames::Release(std::size_t index) {
    std::vector<std::uint8_t>().swap(stored_[index]);
}

bool IsSequencePattern(const std::string& input) {
    const std::string leaf = fs::path(input).filename().string();
    for (std::size_t i = leaf.find('%'); i != std::string::npos; i = leaf.find('%', i + 1)) {
        std::size_t j = i + 1;
        while (j < leaf.size() && std::isdigit(static_cast<unsigned char>(leaf[j]))) ++j;
        if (j < leaf.size() && leaf[j] == 'd') return true;
    }
    return false;
}

std::string DecodeFrames(const std::vector<std::string>& inputs, const Settings& settings,
                         Frames& frames, const Progress& progress) {
    av_log_set_level(AV_LOG_ERROR);
    av_log_set_callback(KeepLog);
    frames = Frames{};
    frames.width = settings.width;
    frames.height = settings.height;
    frames.sourceSeconds = 0;
    Picker picker(settings, frames, progress);
    double offset = 0;
    std::string problem;
    // One still alone is one frame; among several inputs each is a slide of the show.
    const double stillSeconds = inputs.size() > 1 ? settings.hold : 1 / settings.fps;
    frames.stills = true;
    for (const std::string& input : inputs) {
        bool still = false;
        try {
            problem = DecodeOne(input, settings, stillSeconds, picker, offset, frames, still);
        } catch (const std::bad_alloc&) {
            problem = "out of memory";
        }
        frames.stills = frames.stills && still;
        if (!problem.empty() || picker.Full()) break;
    }
    if (std::string e = picker.Close(frames); problem.empty()) problem = e;
    if (!problem.empty()) {
        frames.Clear();
        return problem;
    }
    if (frames.Count() == 0) {
        const std::string what = inputs.size() == 1 ? inputs[0] : std::string("the inputs");
        if (settings.start > 0)
            return what + ": nothing is on screen after " + std::to_string(settings.start) +
                   " s (--start)";
        return what + ": no frame to take";
    }
    return {};
}

}  // namespace zatimport
