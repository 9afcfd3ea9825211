// zorctl capture on a virtual board in 1080p and in PAL, as an operator
// runs it: FFmpeg reads the .y4m and .png files back, and every bar has
// the colour of 75 % bars in the raster's colour space.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>
#include <string>

#include "session.h"

namespace {

struct Mode {
    const char *name;
    int xsize, ysize;
    // The weight of green is not stored; it is 1 - kr - kb.
    double kr, kb; // luma weights of the raster's standard
    const char *matrix;
};
void PrintTo(const Mode &m, std::ostream *os) { *os << m.name; }

constexpr Mode modes[] = {
    {"SMPTE274/25P", 1920, 1080, 0.2126, 0.0722, "BT.709 video range"},
    {"PAL", 720, 576, 0.299, 0.114, "BT.601 video range"},
};

// The bars left to right, as fractions of R, G, B before the 75 % level.
constexpr std::array<std::array<double, 3>, 8> bars = {{
    {1, 1, 1},
    {1, 1, 0},
    {0, 1, 1},
    {0, 1, 0},
    {1, 0, 1},
    {1, 0, 0},
    {0, 0, 1},
    {0, 0, 0},
}};

// The middle of bar b, on a line through the bars.
int bar_x(const Mode &m, int b) { return b * m.xsize / 8 + m.xsize / 16; }
int bar_line(const Mode &m) { return m.ysize / 2; }

// Uses at(), so an index past the end throws and does not read foreign memory.
uint8_t byte_at(const std::string &s, size_t i) { return static_cast<uint8_t>(s.at(i)); }

class CaptureFiles : public ::testing::TestWithParam<Mode> {
protected:
    // Each test gets its own fixture object and so its own sandbox with a newly created board. A
    // failed assertion here keeps the test body from running.
    void SetUp() override
    {
        const auto made = box.run(std::string("zorsim create boards --set videomode=") + GetParam().name);
        ASSERT_EQ(made.status, 0) << made.err;
    }

    // Also demands an empty error output, which is why the ffmpeg commands carry "-v error". A
    // failure is recorded but the test goes on, so callers check the output size before they index
    // into it.
    zor::test::Finished run_ok(const std::string &command)
    {
        zor::test::Finished f = box.run(command);
        EXPECT_EQ(f.status, 0) << command << ": " << f.err;
        EXPECT_EQ(f.err, "") << command;
        return f;
    }

    zor::e2e::Sandbox box;
};

TEST_P(CaptureFiles, Y4mHoldsTheBarsInTheRastersYCbCr)
{
    const Mode &m = GetParam();
    const auto captured = run_ok("zorsim run boards -- zorctl capture -o bars.y4m --frames 2");
    EXPECT_EQ(captured.out, "Captured 2 frames of " + std::to_string(m.xsize) + " x " +
                                std::to_string(m.ysize) + ", " + m.matrix + ", into bars.y4m\n");
    const auto decoded = run_ok("ffmpeg -v error -i bars.y4m -f rawvideo -pix_fmt yuv422p -");
    const size_t pixels = static_cast<size_t>(m.xsize) * static_cast<size_t>(m.ysize);
    // In yuv422p a frame takes two bytes per pixel, one for Y and half each for Cb and Cr, and two
    // frames were captured. The loop below reads the first frame only.
    ASSERT_EQ(decoded.out.size(), 2 * pixels * 2);
    for (int b = 0; b < 8; ++b) {
        const auto &c = bars[static_cast<size_t>(b)];
        const double r = 0.75 * c[0], g = 0.75 * c[1], bl = 0.75 * c[2];
        const double y = m.kr * r + (1 - m.kr - m.kb) * g + m.kb * bl;
        // Video range puts black at 16 and full white at 235, so the 75 % white bar is expected at
        // 180.25.
        const double want_y = 16 + 219 * y;
        // The divisor scales the colour difference to at most half in either direction. For the
        // yellow bar bl is 0 and y is 0.75 * (1 - kb), which gives 128 - 84 = 44 in both rasters.
        const double want_cb = 128 + 224 * (bl - y) / (2 * (1 - m.kb));
        const double want_cr = 128 + 224 * (r - y) / (2 * (1 - m.kr));
        const size_t line = static_cast<size_t>(bar_line(m));
        const size_t x = static_cast<size_t>(bar_x(m, b));
        // The chroma planes have half the width but all the lines, so a line advances by half and
        // the column is x / 2. Cb starts after the Y plane at pixels, Cr another pixels / 2 later.
        const size_t half = static_cast<size_t>(m.xsize / 2);
        EXPECT_NEAR(byte_at(decoded.out, line * static_cast<size_t>(m.xsize) + x), want_y, 1) << "bar " << b;
        EXPECT_NEAR(byte_at(decoded.out, pixels + line * half + x / 2), want_cb, 1) << "bar " << b;
        EXPECT_NEAR(byte_at(decoded.out, pixels + pixels / 2 + line * half + x / 2), want_cr, 1)
            << "bar " << b;
    }
}

TEST_P(CaptureFiles, PngHoldsTheBarsInRgb)
{
    const Mode &m = GetParam();
    run_ok("zorsim run boards -- zorctl capture -o bars.png");
    const auto decoded = run_ok("ffmpeg -v error -i bars.png -f rawvideo -pix_fmt rgb24 -");
    ASSERT_EQ(decoded.out.size(), static_cast<size_t>(m.xsize) * static_cast<size_t>(m.ysize) * 3);
    for (int b = 0; b < 8; ++b) {
        const size_t at = (static_cast<size_t>(bar_line(m)) * static_cast<size_t>(m.xsize) +
                           static_cast<size_t>(bar_x(m, b))) *
                          3;
        // 191.25 is 75 % of 255: the RGB values use the full range, unlike the Y values above.
        for (size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(byte_at(decoded.out, at + k), 191.25 * bars[static_cast<size_t>(b)][k], 3)
                << "bar " << b << " component " << k;
    }
}

TEST_P(CaptureFiles, RawComesWithTheCommandLineThatReadsIt)
{
    const Mode &m = GetParam();
    const auto captured = run_ok("zorsim run boards -- zorctl capture -o bars.raw");
    const std::string marker = "Read it with: ";
    const size_t at = captured.out.find(marker);
    ASSERT_NE(at, std::string::npos) << captured.out;
    std::string command = captured.out.substr(at + marker.size());
    command = command.substr(0, command.find('\n'));
    // The printed command has to end in this placeholder, because the next step cuts off exactly
    // its last six letters and puts the real output options there, keeping the space before them.
    ASSERT_TRUE(command.ends_with(" OUTPUT"));
    command.replace(command.size() - 6, 6, "-v error -f rawvideo -pix_fmt uyvy422 -");
    const auto decoded = run_ok(command);
    const auto raw = run_ok("cat bars.raw");
    // Two bytes per pixel, for one frame: 4147200 bytes in 1080p.
    ASSERT_EQ(raw.out.size(), static_cast<size_t>(m.xsize) * static_cast<size_t>(m.ysize) * 2);
    // EXPECT_EQ would print both buffers on a mismatch, which is megabytes of binary data.
    EXPECT_TRUE(decoded.out == raw.out) << "FFmpeg reads the file as written";
}

// Test names may hold only letters, digits and underscores, so "SMPTE274/25P" cannot serve as one.
// A further mode needs its own case here, since any width other than 720 is named HD1080p and
// names must be unique.
INSTANTIATE_TEST_SUITE_P(Modes, CaptureFiles, ::testing::ValuesIn(modes), [](const auto &param_info) {
    return std::string(param_info.param.xsize == 720 ? "PAL" : "HD1080p");
});

} // namespace
