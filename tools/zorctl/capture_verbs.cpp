// zorctl capture: what the board sees at its input, written to a file
// whose name says the form: .y4m (4:2:2 planar, as FFmpeg and most video
// tools read it), .png (RGB, one frame) or .raw (the board's 4:2:2 groups
// as they come, with the FFmpeg command line that reads them).
#include <png.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <CLI/CLI.hpp>

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "usage.h"
#include "zorctl.h"

namespace zorctl {

namespace {

// Captures frames from the board's input or output and writes them in the form the file name asks
// for. The option checks run at parse time, so run can rely on a known ending and a valid count.
// capture sizes one buffer from the driver's figures, then for each frame fills it, describes it
// in a Picture and hands both to the writer of that form. The writers share one assumption, packed
// 4:2:2 groups with lineoffset bytes from line to line, so RGB captures are turned away first. A
// report in text or JSON closes a successful run.
enum class Form {
    y4m,
    png,
    raw
};

std::optional<Form> form_of(std::string_view file)
{
    constexpr std::pair<std::string_view, Form> forms[] = {
        {".y4m", Form::y4m},
        {".png", Form::png},
        {".raw", Form::raw},
    };
    for (const auto &[suffix, form] : forms)
        if (file.size() > suffix.size() && file.ends_with(suffix))
            return form;
    return std::nullopt;
}

struct FileCloser {
    // Drops fclose's result, which serves the early returns; a finished file is taken out of the
    // pointer and closed by hand in capture.
    void operator()(std::FILE *f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

struct SwsFree {
    void operator()(SwsContext *c) const { sws_freeContext(c); }
};

// A value not named here counts as video range, and in is_bt709 as BT.601.
bool is_full_range(int matrix) { return matrix == KU_MATRIX_BT601_FULL || matrix == KU_MATRIX_BT709_FULL; }
bool is_bt709(int matrix) { return matrix == KU_MATRIX_BT709_FULL || matrix == KU_MATRIX_BT709_VIDEO; }

const char *matrix_text(int matrix)
{
    constexpr const char *names[] = {"?",
                                     "RGB full range",
                                     "RGB video range",
                                     "BT.601 full range",
                                     "BT.601 video range",
                                     "BT.709 full range",
                                     "BT.709 video range"};
    // The value is an index into names; anything outside 1 to 6 gets "?" instead of reading past
    // the table.
    return matrix >= 1 && matrix <= 6 ? names[matrix] : names[0];
}

// A frame rate in millihertz as a ratio: 25000 is 25:1, 29970 30000:1001.
std::pair<int64_t, int64_t> rate_ratio(int32_t millihertz)
{
    if (millihertz <= 0)
        return {25, 1};
    if (millihertz % 1000 == 0)
        return {millihertz / 1000, 1};
    // Multiplying by 1.001 undoes the NTSC division and the rounding finds the whole rate: 59940
    // gives 59999, plus 500 is 60499, divided by 1000 is 60, hence 60000:1001. Any positive rate
    // that is not a whole number of hertz takes this path.
    return {(millihertz * 1001 / 1000 + 500) / 1000 * 1000, 1001};
}

// What the frames are.
struct Picture {
    int xsize, ysize, lineoffset, matrix;
    std::pair<int64_t, int64_t> rate;
};

// Y4M: the header once, then per frame "FRAME" and the Y, Cb and Cr planes
// taken apart from the board's Cb Y0 Cr Y1 groups.
bool write_y4m_header(std::FILE *f, const Picture &p)
{
    return std::fprintf(f, "YUV4MPEG2 W%d H%d F%" PRId64 ":%" PRId64 " Ip A1:1 C422 XCOLORRANGE=%s\n",
                        p.xsize, p.ysize, p.rate.first, p.rate.second,
                        is_full_range(p.matrix) ? "FULL" : "LIMITED") > 0;
}

bool write_y4m_frame(std::FILE *f, const Picture &p, const std::vector<char> &buffer)
{
    const size_t pixels = static_cast<size_t>(p.xsize) * static_cast<size_t>(p.ysize);
    // Two bytes per pixel: at 1920 x 1080 Y takes 2073600 bytes and Cb and Cr 1036800 each, so cb
    // starts at 2073600 and cr at 3110400 of 4147200.
    std::vector<char> planes(pixels * 2);
    char *y = planes.data(), *cb = y + pixels, *cr = cb + pixels / 2;
    for (int line = 0; line < p.ysize; ++line) {
        // Each line starts afresh from lineoffset, so padding after the pixels is skipped.
        const char *g = buffer.data() + static_cast<size_t>(line) * static_cast<size_t>(p.lineoffset);
        for (int pair = 0; pair < p.xsize / 2; ++pair, g += 4) {
            *cb++ = g[0];
            *y++ = g[1];
            *cr++ = g[2];
            *y++ = g[3];
        }
    }
    return std::fputs("FRAME\n", f) >= 0 && std::fwrite(planes.data(), 1, planes.size(), f) == planes.size();
}

bool write_raw_frame(std::FILE *f, const Picture &p, const std::vector<char> &buffer)
{
    // Written line by line so that padding up to lineoffset stays out of the file: a rawvideo
    // reader expects exactly xsize * 2 bytes a line, 3840 for 1920 pixels.
    const size_t line = static_cast<size_t>(p.xsize) * 2;
    for (int y = 0; y < p.ysize; ++y)
        if (std::fwrite(buffer.data() + static_cast<size_t>(y) * static_cast<size_t>(p.lineoffset), 1, line,
                        f) != line)
            return false;
    return true;
}

// PNG: RGB by libswscale in the picture's own matrix and range, written by
// libpng.
bool write_png(const std::string &file, const Picture &p, const std::vector<char> &buffer)
{
    std::unique_ptr<SwsContext, SwsFree> sws(
        sws_getContext(p.xsize, p.ysize, AV_PIX_FMT_UYVY422, p.xsize, p.ysize, AV_PIX_FMT_RGB24,
                       SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr));
    if (!sws)
        return false;
    const int *coefficients = sws_getCoefficients(is_bt709(p.matrix) ? SWS_CS_ITU709 : SWS_CS_ITU601);
    // Without this call swscale would convert with its default matrix and range, whatever the
    // capture holds. The output range is 1, full, as is usual for RGB in a PNG. Brightness 0 with
    // contrast and saturation at 1 << 16, which is 1.0 in 16.16 fixed point, leaves the picture
    // unadjusted.
    sws_setColorspaceDetails(sws.get(), coefficients, is_full_range(p.matrix) ? 1 : 0, coefficients, 1, 0,
                             1 << 16, 1 << 16);
    std::vector<uint8_t> rgb(static_cast<size_t>(p.xsize) * static_cast<size_t>(p.ysize) * 3);
    const uint8_t *src[4] = {reinterpret_cast<const uint8_t *>(buffer.data()), nullptr, nullptr, nullptr};
    const int src_stride[4] = {p.lineoffset, 0, 0, 0};
    uint8_t *dst[4] = {rgb.data(), nullptr, nullptr, nullptr};
    const int dst_stride[4] = {p.xsize * 3, 0, 0, 0};
    // sws_scale returns the number of lines written; fewer than ysize would leave the rest of rgb
    // black.
    if (sws_scale(sws.get(), src, src_stride, 0, p.ysize, dst, dst_stride) != p.ysize)
        return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(p.xsize);
    image.height = static_cast<png_uint_32>(p.ysize);
    image.format = PNG_FORMAT_RGB;
    const bool written =
        png_image_write_to_file(&image, file.c_str(), 0, rgb.data(), p.xsize * 3, nullptr) != 0;
    png_image_free(&image);
    return written;
}

class CaptureVerbs : public VerbGroup {
public:
    explicit CaptureVerbs(CLI::App &zorctl)
    {
        verb_ = zorctl.add_subcommand("capture", "write what the board sees at its input to a file");
        verb_
            ->add_option("-o,--output", file_,
                         "the file: .y4m (4:2:2 planar), .png (RGB) or .raw (4:2:2 as captured)")
            ->type_name("FILE")
            ->required()
            ->check(zor::cli::check("a file name ending in .y4m, .png or .raw",
                                    [](std::string_view f) { return form_of(f).has_value(); }));
        verb_->add_option("--from", from_, "input (the default) or output: what the output shows then")
            ->type_name("SIDE")
            ->check(CLI::IsMember({"input", "output"}));
        verb_
            ->add_option("--frames", frames_text_,
                         "how many frames, one after the other (default 1; .png: 1)")
            ->type_name("N")
            ->check(zor::cli::number_from("a frame count", 1, 100000));
    }

    std::optional<int> run(const Output &o, Board &board) override
    {
        if (!verb_->parsed())
            return std::nullopt;
        // form_of succeeded in the option's check and required() rules out a missing name, so the
        // dereference holds.
        const Form form = *form_of(file_);
        // An omitted --frames leaves the text empty and means 1; otherwise number_from has already
        // held it to 1 to 100000, which fits an int.
        const int frames = frames_text_.empty() ? 1 : static_cast<int>(*zor::cli::decimal(frames_text_));
        if (form == Form::png && frames != 1)
            return zor::cli::usage_error("zorctl capture", "a .png file holds one frame", o.err);
        return capture(o, board, form, frames);
    }

private:
    int capture(const Output &o, Board &board, Form form, int frames) const
    {
        ku_handle *ku = board.ku.get();
        ku_capture_info info{};
        if (int res = ku_capture_status(ku, &info); res != KU_OK)
            return failure(o.err, "ku_capture_status", res);
        ku_info status{};
        if (int res = ku_status(ku, &status); res != KU_OK)
            return failure(o.err, "ku_status", res);
        std::vector<char> buffer(static_cast<size_t>(info.maxbuffersize));

        File f;
        // Opened after both status queries, so a failure there leaves an existing file untouched.
        // PNG is left out because write_png has libpng open the file by name.
        if (form != Form::png) {
            f.reset(std::fopen(file_.c_str(), "wb"));
            if (!f) {
                std::fprintf(o.err, "zorctl: cannot write %s\n", file_.c_str());
                return failed;
            }
        }
        Picture p{};
        std::vector<int64_t> shown; // the frames of memory the output showed
        for (int n = 0; n < frames; ++n) {
            ku_capturebuffer c{};
            const int flags = from_ == "output" ? KU_CAPTURE_FLAG_OUTPUT : 0;
            if (int res =
                    ku_captureex(ku, buffer.data(), static_cast<int>(buffer.size()), &c, 4, flags, nullptr);
                res != KU_OK)
                return failure(o.err, "ku_captureex", res);
            // The matrix type comes with the captured frame, so the test follows the capture and
            // is repeated for each frame.
            if (c.matrixtype == KU_MATRIX_RGB_FULL || c.matrixtype == KU_MATRIX_RGB_VIDEO) {
                std::fprintf(o.err, "zorctl: the board delivers %s; set its I/O matrix to a YCbCr type\n",
                             matrix_text(c.matrixtype));
                return failed;
            }
            // The rate is the one read before the loop; size, line offset and matrix come from the
            // frame's own record.
            p = Picture{c.xsize, c.ysize, c.lineoffset, c.matrixtype, rate_ratio(status.video.framerate_mHz)};
            shown.push_back(c.framenumber);
            bool ok = true;
            // The header is written for frame 0 alone, and if that fails the frame is not
            // attempted.
            if (form == Form::y4m)
                ok = (n > 0 || write_y4m_header(f.get(), p)) && write_y4m_frame(f.get(), p, buffer);
            else if (form == Form::raw)
                ok = write_raw_frame(f.get(), p, buffer);
            else
                ok = write_png(file_, p, buffer);
            if (!ok) {
                std::fprintf(o.err, "zorctl: cannot write %s\n", file_.c_str());
                return failed;
            }
        }
        // stdio may hold the last bytes back until fclose, so a full disk can first show up here.
        // release() gives up the pointer so that FileCloser does not close it again.
        if (f && std::fclose(f.release()) != 0) {
            std::fprintf(o.err, "zorctl: cannot write %s\n", file_.c_str());
            return failed;
        }
        report(o, form, frames, p, from_ == "output" ? shown : std::vector<int64_t>{});
        return done;
    }

    // `shown`: for a capture of the output, the frame of memory in each.
    void report(const Output &o, Form form, int frames, const Picture &p,
                const std::vector<int64_t> &shown) const
    {
        const char *range = is_full_range(p.matrix) ? "pc" : "tv";
        // bt470bg is an FFmpeg name for the BT.601 matrix, as pc and tv are for full and video
        // range.
        const char *space = is_bt709(p.matrix) ? "bt709" : "bt470bg";
        if (o.json) {
            zor::json::Document doc = {{"file", file_},          {"frames", frames},
                                       {"xsize", p.xsize},       {"ysize", p.ysize},
                                       {"matrixtype", p.matrix}, {"matrix", matrix_text(p.matrix)}};
            if (!shown.empty())
                doc["memoryframes"] = shown;
            zor::json::print(o.out, doc);
            return;
        }
        std::fprintf(o.out, "Captured %d frame%s of %d x %d, %s, into %s\n", frames, frames == 1 ? "" : "s",
                     p.xsize, p.ysize, matrix_text(p.matrix), file_.c_str());
        if (!shown.empty()) {
            std::fprintf(o.out, "The output showed frame%s", shown.size() == 1 ? "" : "s");
            for (int64_t f : shown)
                std::fprintf(o.out, " %" PRId64, f);
            std::fprintf(o.out, " of the frame memory\n");
        }
        // A raw file has no header, so size, rate and colour must be given to the reader on its
        // command line.
        if (form == Form::raw)
            std::fprintf(
                o.out,
                "Read it with: ffmpeg -f rawvideo -pixel_format uyvy422 -video_size %dx%d -framerate "
                "%" PRId64 "/%" PRId64 " -color_range %s -colorspace %s -i %s OUTPUT\n",
                p.xsize, p.ysize, p.rate.first, p.rate.second, range, space, file_.c_str());
    }

    CLI::App *verb_ = nullptr;
    std::string file_;
    std::string frames_text_;
    std::string from_ = "input";
};

} // namespace

std::unique_ptr<VerbGroup> capture_verbs(CLI::App &zorctl) { return std::make_unique<CaptureVerbs>(zorctl); }

} // namespace zorctl
