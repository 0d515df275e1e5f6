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
#include "import/timeline.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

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
// The scaler's filter: bicubic, with every step rounded to nearest (without it each frame
// comes out a level or two darker) and the chroma interpolated for every output pixel
// rather than shared by pairs of them. The page's import fits its pictures the same way.
constexpr int kScalerFlags = SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT;
// Threads scaling the picked frames, when there are cores enough.
constexpr unsigned kScalingThreads = 2;

// Turns picked source frames into output frames.
class Scaler {
  public:
    explicit Scaler(const Settings& s) : settings_(s) {}

    // The output frame for `frame`, in red-green-blue; transparent parts come out black.
    std::string Scale(const AVFrame* frame, AVRational sar, std::vector<std::uint8_t>& rgb) {
        const Placement p = Place(frame->width, frame->height,
                                  sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 1.0, settings_);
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
                                           format, p.outW, p.outH, AV_PIX_FMT_RGBA, kScalerFlags,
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

// The frames picked on the output's time grid. The frames themselves are kept by the
// keeper: `frames` is not touched here until Close.
class Picker {
  public:
    Picker(const Settings& s, Frames& frames, const Progress& progress)
        : s_(s), grid_(s), progress_(progress), keeper_(s, frames) {}

    bool Full() const { return grid_.Full(); }
    int Expected(double sourceSeconds) const { return grid_.Expected(sourceSeconds); }

    // A source frame that comes on screen at `time` (seconds on the whole timeline).
    std::string Offer(const AVFrame* frame, double time, AVRational sar) {
        if (held_ && time > grid_.NextTime()) {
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

    void NoteBeyond() { grid_.NoteBeyond(); }

    // Waits for the frames picked to be kept; the first failure.
    std::string Close(Frames& frames) {
        held_.reset();
        std::string e = keeper_.Close();
        frames.capped = grid_.Capped();
        return e;
    }

  private:
    // Each held frame is shown on one run of grid times, before the next frame replaces it.
    std::string EmitHeldUntil(double end) {
        const int before = grid_.Picked();
        const int count = grid_.TakeUntil(end);
        if (count == 0) return {};
        if (before + count > MostFramesKept(s_.width, s_.height)) return TooManyFrames(s_);
        if (std::string e = keeper_.Keep(std::move(held_), heldSar_, count); !e.empty()) return e;
        if (progress_) progress_(grid_.Picked(), expected);
        return {};
    }

  public:
    int expected = 0;

  private:
    Settings s_;
    Grid grid_;
    const Progress& progress_;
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
    const AVRational streamSar = av_guess_sample_aspect_ratio(fmt.get(), stream, nullptr);
    if (KeepsTop(par->width, par->height,
                 streamSar.num > 0 && streamSar.den > 0 ? av_q2d(streamSar) : 1.0, s))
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
    const double stillSeconds = StillSeconds(settings, inputs.size());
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
