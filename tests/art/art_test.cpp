// Checks the generated art and music the way the installer will use them:
// the skin picture as decoded by libjpeg (its key colour cuts the windows'
// shapes), the button face as a plain 24-bit BMP, and the XM module's layout.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>  // before jpeglib.h, which needs FILE
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <jpeglib.h>

#ifdef HAVE_LIBOPENMPT
#include <libopenmpt/libopenmpt.hpp>
#endif

namespace {

// A file that cannot be opened gives an empty vector rather than an error, so each caller has to
// check the size or emptiness before it indexes into the result.
std::vector<unsigned char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Rgb {
    int r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

constexpr Rgb kMagenta{255, 0, 255};

// ---------------------------------------------------------------------------
// JPEG decoding that treats every libjpeg warning as a failure.

struct Decoded {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    std::string problem;  // empty when libjpeg had nothing to complain about

    // Pixels are stored row by row from the top, so at width 320 the pixel (5, 2) is element 645.
    // Nothing checks the range here: a failed decode can leave the vector empty, so look at
    // problem, width and height first.
    Rgb at(int x, int y) const { return pixels[y * width + x]; }
};

// The callbacks get only the libjpeg object and cast its err pointer back to this struct. That
// works because mgr is the first member and so shares the struct's address; keep it first.
struct StrictErrors {
    jpeg_error_mgr mgr;
    std::jmp_buf bail;
    char message[JMSG_LENGTH_MAX];
    bool warned;
};

// libjpeg requires its fatal error handler not to return. The text is formatted into the struct
// first, then control jumps back to the setjmp in decodeInto, which returns false.
[[noreturn]] void onError(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<StrictErrors*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message);
    std::longjmp(errors->bail, 1);
}

void onMessage(j_common_ptr cinfo, int level) {
    auto* errors = reinterpret_cast<StrictErrors*>(cinfo->err);
    // Negative levels are warnings about damaged data; zero and above are trace messages and are
    // dropped. The first warning's text is kept, so later ones cannot overwrite it.
    if (level < 0 && !errors->warned) {
        errors->warned = true;
        (*cinfo->err->format_message)(cinfo, errors->message);
    }
}

// Only trivially destructible locals live between setjmp and longjmp here.
bool decodeInto(const std::vector<unsigned char>& data, J_DCT_METHOD method,
                std::vector<unsigned char>& rgb, int& width, int& height, StrictErrors& errors) {
    jpeg_decompress_struct cinfo;
    // This fills in the whole default error table, so the two overrides have to come after it.
    cinfo.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = onError;
    errors.mgr.emit_message = onMessage;
    errors.warned = false;
    // The jump target has to be set before the first libjpeg call that can fail, creation
    // included. The pixel vector belongs to the caller, so a jump back here skips no destructor;
    // its contents may then be incomplete.
    if (setjmp(errors.bail)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // libjpeg reads straight from this buffer without copying it, so the data must outlive the
    // decoding.
    jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Reading the header sets default output parameters, so the colour space and IDCT choice go
    // after it and before the start call. The output size read below is settled by that start.
    cinfo.out_color_space = JCS_RGB;
    cinfo.dct_method = method;
    jpeg_start_decompress(&cinfo);
    width = static_cast<int>(cinfo.output_width);
    height = static_cast<int>(cinfo.output_height);
    rgb.resize(static_cast<std::size_t>(width) * height * 3);
    // Each read call advances output_scanline, which both ends the loop and picks the next row's
    // place in the buffer. At width 320 a row is 960 bytes, so row 2 starts at byte 1920.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = rgb.data() + static_cast<std::size_t>(cinfo.output_scanline) * width * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

Decoded decodeJpeg(const std::string& path, J_DCT_METHOD method = JDCT_ISLOW) {
    Decoded out;
    const std::vector<unsigned char> data = readFile(path);
    if (data.empty()) {
        out.problem = "cannot read " + path;
        return out;
    }
    std::vector<unsigned char> rgb;
    StrictErrors errors{};
    if (!decodeInto(data, method, rgb, out.width, out.height, errors))
        out.problem = std::string("error: ") + errors.message;
    else if (errors.warned)
        out.problem = std::string("warning: ") + errors.message;
    // This also runs after a failure, when the buffer may be empty or partly filled. Writing the
    // bound as i + 2 keeps an empty buffer from wrapping the unsigned arithmetic.
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        out.pixels.push_back({rgb[i], rgb[i + 1], rgb[i + 2]});
    return out;
}

// The see-through pixels make-skin meant to cut: a binary PBM, 1 = cut away.
struct Mask {
    int width = 0, height = 0;
    std::vector<bool> cut;
};

// Returns an empty mask, with width and height 0, when the file is missing, is not a P4 bitmap or
// is too short; the caller's size assertions then fail. A comment within the header is not
// understood and ends the same way.
Mask readMask(const std::string& path) {
    const std::vector<unsigned char> data = readFile(path);
    std::istringstream header(std::string(data.begin(), data.end()));
    std::string magic;
    Mask mask;
    header >> magic >> mask.width >> mask.height;
    if (magic != "P4" || mask.width <= 0 || mask.height <= 0)
        return {};
    // Exactly one whitespace byte separates the height from the pixel data. Skipping more could
    // swallow a first data byte that happens to look like a space.
    const std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
    const int rowBytes = (mask.width + 7) / 8;
    if (data.size() < start + static_cast<std::size_t>(rowBytes) * mask.height)
        return {};
    // Rows are padded to whole bytes and the leftmost pixel is the highest bit. For x = 10 that is
    // byte 1 of the row, tested with 0x80 >> 2 = 0x20.
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            mask.cut.push_back(data[start + y * rowBytes + x / 8] & (0x80 >> (x % 8)));
    return mask;
}

const std::string kSkinPath = std::string(SUPPORT_FILES_DIR) + "/MainBack.JPG";

// ---------------------------------------------------------------------------
// Skin picture

TEST(SkinPicture, DecodesWithoutWarningsAs320x240WithKeyAtTopLeft) {
    const Decoded pic = decodeJpeg(kSkinPath);
    ASSERT_EQ(pic.problem, "");
    ASSERT_EQ(pic.width, 320);
    ASSERT_EQ(pic.height, 240);
    EXPECT_EQ(pic.at(0, 0), kMagenta);
}

// The window shapes come from an exact colour match, so stray key pixels punch
// holes and near-misses leave stray dots in the cut-outs. Installers decode with
// whatever IDCT their JPEG library picks; the outline must survive all of them.
TEST(SkinPicture, DecodedKeyPixelsAreExactlyTheIntendedCutOuts) {
    const Mask mask = readMask(SKIN_MASK_FILE);
    ASSERT_EQ(mask.width, 320);
    ASSERT_EQ(mask.height, 240);
    const std::pair<J_DCT_METHOD, const char*> methods[] = {
        {JDCT_ISLOW, "islow"}, {JDCT_IFAST, "ifast"}, {JDCT_FLOAT, "float"}};
    for (const auto& [method, name] : methods) {
        SCOPED_TRACE(name);
        const Decoded pic = decodeJpeg(kSkinPath, method);
        ASSERT_EQ(pic.problem, "");
        ASSERT_EQ(pic.width, mask.width);
        ASSERT_EQ(pic.height, mask.height);
        int mismatches = 0;
        for (int y = 0; y < pic.height; ++y)
            for (int x = 0; x < pic.width; ++x) {
                const bool cut = mask.cut[y * mask.width + x];
                const Rgb c = pic.at(x, y);
                // The counter goes up only when pixel and mask disagree, because && stops before
                // it otherwise. The first five are printed per method, and the total is still
                // checked after the loops.
                if ((c == kMagenta) != cut && ++mismatches <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " decodes as " << c.r << ","
                                  << c.g << "," << c.b << " but should "
                                  << (cut ? "be" : "not be") << " the key colour";
            }
        EXPECT_EQ(mismatches, 0);
    }
    // A shape with nothing cut but the corner pixel would pass the above.
    int cut = 0;
    for (bool c : mask.cut)
        cut += c;
    EXPECT_GT(cut, 100);
}

// A key-coloured pixel inside one of these rectangles would become a hole in the window's shape
// and cut away part of the control lying there. All three windows are checked against the same
// picture, from its top left corner.
TEST(SkinPicture, ControlAreasOfAllThreeWindowsAreOpaque) {
    struct Area {
        const char* what;
        int x, y, w, h;
    };
    const Area areas[] = {
        {"main: first button", 212, 25, 106, 53},
        {"main: second button", 212, 84, 106, 53},
        {"main: third button", 212, 144, 106, 53},
        {"main: scroller", 8, 200, 298, 30},
        {"chooser: folder tree", 6, 7, 186, 188},
        {"chooser: first button", 200, 8, 106, 53},
        {"chooser: second button", 200, 68, 106, 53},
        {"chooser: third button", 200, 128, 106, 53},
        {"chooser: scroller", 8, 200, 298, 30},
        {"install: first gauge", 8, 39, 297, 23},
        {"install: second gauge", 8, 104, 297, 23},
        {"install: text line", 8, 205, 298, 24},
        {"install: left button", 8, 145, 106, 53},
        {"install: right button", 208, 145, 106, 53},
    };
    const Decoded pic = decodeJpeg(kSkinPath);
    ASSERT_EQ(pic.problem, "");
    ASSERT_EQ(pic.width, 320);
    ASSERT_EQ(pic.height, 240);
    for (const Area& a : areas) {
        int holes = 0;
        for (int y = a.y; y < a.y + a.h; ++y)
            for (int x = a.x; x < a.x + a.w; ++x)
                holes += pic.at(x, y) == kMagenta;
        EXPECT_EQ(holes, 0) << a.what;
    }
}

// ---------------------------------------------------------------------------
// Button face

struct Bmp {
    std::vector<unsigned char> data;
    unsigned u16(std::size_t at) const { return data[at] | data[at + 1] << 8; }
    // The halves are joined as unsigned and converted at the end, so a set top bit is no signed
    // overflow and a negative field comes out negative. A top-down bitmap would thus show height
    // -53 in the header test, not a huge number.
    std::int32_t s32(std::size_t at) const {
        return static_cast<std::int32_t>(u16(at) | static_cast<std::uint32_t>(u16(at + 2)) << 16);
    }
};

TEST(ButtonFace, IsAnUncompressedBottomUp24BitBmpOf106x53) {
    const Bmp bmp{readFile(BUTTON_FACE_FILE)};
    ASSERT_GE(bmp.data.size(), 54u);
    EXPECT_EQ(bmp.data[0], 'B');
    EXPECT_EQ(bmp.data[1], 'M');
    EXPECT_EQ(bmp.s32(2), static_cast<std::int32_t>(bmp.data.size()));
    EXPECT_EQ(bmp.s32(10), 54);   // pixels right after the two headers
    EXPECT_EQ(bmp.s32(14), 40);   // BITMAPINFOHEADER
    EXPECT_EQ(bmp.s32(18), 106);
    EXPECT_EQ(bmp.s32(22), 53);   // positive: bottom-up
    EXPECT_EQ(bmp.u16(26), 1u);   // planes
    EXPECT_EQ(bmp.u16(28), 24u);  // bits per pixel
    EXPECT_EQ(bmp.s32(30), 0);    // BI_RGB
    EXPECT_EQ(bmp.data.size(), 54u + 320u * 53u);  // rows of 318 bytes padded to 320
}

TEST(ButtonFace, RoundedBarSitsOnExactMagentaWithoutPinkFringe) {
    const Bmp bmp{readFile(BUTTON_FACE_FILE)};
    // The lookup below indexes the raw bytes without a range check, so a wrong file size has to
    // stop the test here.
    ASSERT_EQ(bmp.data.size(), 54u + 320u * 53u);
    auto at = [&](int x, int y) {
        // Rows are stored bottom first and 320 bytes apart: y = 0 starts at 54 + 52 * 320 = 16694,
        // y = 52 at 54. Each pixel is stored blue, green, red.
        const std::size_t p = 54 + static_cast<std::size_t>(52 - y) * 320 + x * 3;
        return Rgb{bmp.data[p + 2], bmp.data[p + 1], bmp.data[p]};
    };
    EXPECT_EQ(at(0, 0), kMagenta);
    for (const auto& [x, y] : {std::pair{0, 0}, {105, 0}, {0, 52}, {105, 52}, {3, 6}, {102, 46}})
        EXPECT_EQ(at(x, y), kMagenta) << "corner " << x << "," << y;
    // The middle of the bar, where the caption goes.
    for (int y = 12; y < 42; ++y)
        for (int x = 20; x < 86; ++x)
            ASSERT_NE(at(x, y), kMagenta) << x << "," << y;
    // Anything not exactly the key must be clearly bar-coloured, or the
    // button would show a pink rim once the key is cut away.
    for (int y = 0; y < 53; ++y)
        for (int x = 0; x < 106; ++x) {
            const Rgb c = at(x, y);
            if (c != kMagenta) {
                // Catches blends of the bar with the key colour: (200, 60, 200) fails, while a
                // grey such as (200, 200, 200) passes on its green.
                EXPECT_FALSE(c.r > 180 && c.b > 180 && c.g < 100)
                    << "pinkish pixel " << x << "," << y << ": " << c.r << "," << c.g << "," << c.b;
            }
        }
}

// ---------------------------------------------------------------------------
// Music module

const std::string kModulePath = std::string(SUPPORT_FILES_DIR) + "/Freaky1.xm";

// Little-endian reads through at(), so an offset led astray by a wrong stored size throws, which
// fails the test, instead of reading past the end. It holds a reference: the vector must outlive
// it.
struct Le {
    const std::vector<unsigned char>& d;
    unsigned u8(std::size_t at) const { return d.at(at); }
    unsigned u16(std::size_t at) const { return u8(at) | u8(at + 1) << 8; }
    std::uint32_t u32(std::size_t at) const { return u16(at) | std::uint32_t(u16(at + 2)) << 16; }
};

// Walks every chunk by its stored sizes: a wrong size anywhere makes players
// read garbage, and shows up here as a walk that misses the end of the file.
TEST(MusicModule, IsAnXm104WhoseChunksAddUpToTheFile) {
    const std::vector<unsigned char> data = readFile(kModulePath);
    // 336 is 60 + 276, the end of the header with its full table of 256 orders, so the fixed
    // offsets read below exist.
    ASSERT_GT(data.size(), 336u);
    const Le le{data};
    EXPECT_EQ(std::string(data.begin(), data.begin() + 17), "Extended Module: ");
    EXPECT_EQ(data[37], 0x1a);
    EXPECT_EQ(le.u16(58), 0x0104u);
    const std::uint32_t headerSize = le.u32(60);
    const unsigned songLength = le.u16(64), restart = le.u16(66), channels = le.u16(68);
    const unsigned patterns = le.u16(70), instruments = le.u16(72);
    EXPECT_EQ(headerSize, 276u);
    EXPECT_GE(songLength, 1u);
    EXPECT_LE(songLength, 256u);
    EXPECT_LT(restart, songLength);
    EXPECT_GE(channels, 2u);
    EXPECT_LE(channels, 32u);
    EXPECT_GE(patterns, 1u);
    EXPECT_GE(instruments, 1u);
    EXPECT_LE(instruments, 128u);
    EXPECT_GT(le.u16(76), 0u);   // ticks per row
    EXPECT_GE(le.u16(78), 32u);  // BPM
    for (unsigned i = 0; i < songLength; ++i)
        EXPECT_LT(le.u8(80 + i), patterns) << "order " << i;

    // The stored header size counts from its own field at offset 60, so with 276 the first pattern
    // starts at byte 336.
    std::size_t at = 60 + headerSize;
    for (unsigned p = 0; p < patterns; ++p) {
        ASSERT_LE(at + 9, data.size()) << "pattern " << p;
        EXPECT_EQ(le.u32(at), 9u);
        EXPECT_EQ(le.u8(at + 4), 0u);
        const unsigned rows = le.u16(at + 5);
        EXPECT_GE(rows, 1u);
        EXPECT_LE(rows, 256u);
        const unsigned packed = le.u16(at + 7);
        // Decode the packed cells: they must fill exactly rows x channels.
        std::size_t cell = at + 9, cells = 0;
        // A first byte with the top bit set is a mask whose low five bits each announce one
        // following byte: 0x83 makes a cell of 3 bytes, 0x80 an empty cell of 1. Otherwise the
        // cell is five plain bytes, the note first. A pattern stored without packed data counts no
        // cells and fails.
        while (cell < at + 9 + packed) {
            const unsigned first = le.u8(cell);
            if (first & 0x80) {
                cell += 1;
                for (int bit = 0; bit < 5; ++bit)
                    cell += (first >> bit) & 1;
            } else {
                EXPECT_LE(first, 97u) << "pattern " << p;
                cell += 5;
            }
            ++cells;
        }
        // A last cell that runs over the stored size leaves the position beyond the end, so
        // equality catches what the loop condition lets through.
        EXPECT_EQ(cell, at + 9 + packed) << "pattern " << p;
        EXPECT_EQ(cells, std::size_t(rows) * channels) << "pattern " << p;
        at += 9 + packed;
    }
    for (unsigned i = 0; i < instruments; ++i) {
        ASSERT_LE(at + 29, data.size()) << "instrument " << i;
        const std::uint32_t size = le.u32(at);
        const unsigned samples = le.u16(at + 27);
        EXPECT_LE(samples, 16u);
        // An instrument without samples has no sample headers or data after it, so its own size is
        // the whole step. The sample header size is read only past this point.
        if (samples == 0) {
            at += size;
            continue;
        }
        ASSERT_GE(size, 243u);
        const std::uint32_t sampleHeaderSize = le.u32(at + 29);
        EXPECT_EQ(sampleHeaderSize, 40u);
        // All sample headers of an instrument come before the data of its first sample. The
        // lengths are therefore summed over the loop and skipped in one step afterwards.
        std::size_t headers = at + size, sampleBytes = 0;
        for (unsigned s = 0; s < samples; ++s) {
            const std::size_t h = headers + s * sampleHeaderSize;
            ASSERT_LE(h + 40, data.size());
            const std::uint32_t length = le.u32(h), loopStart = le.u32(h + 4),
                                loopLength = le.u32(h + 8);
            EXPECT_LE(le.u8(h + 12), 64u) << "volume";
            // The low two bits give the loop type. With both clear the sample does not loop, and
            // its loop fields are not checked.
            if (le.u8(h + 14) & 3) {
                EXPECT_LE(loopStart + loopLength, length) << "loop of instrument " << i;
            }
            sampleBytes += length;
        }
        at = headers + samples * sampleHeaderSize + sampleBytes;
    }
    // A sample length too large for the file is not caught in the loop above; it shows here, as a
    // position beyond the end. Unclaimed bytes at the end of the file leave the position short.
    EXPECT_EQ(at, data.size());
}

#ifdef HAVE_LIBOPENMPT
TEST(MusicModule, PlaysAudiblyForHalfAMinuteToAMinuteBeforeLooping) {
    std::ifstream in(kModulePath, std::ios::binary);
    openmpt::module mod(in);
    EXPECT_GE(mod.get_duration_seconds(), 30.0);
    EXPECT_LE(mod.get_duration_seconds(), 60.0);
    // The first seconds must not be silent (a broken sample or volume would).
    constexpr int rate = 22050;
    std::vector<float> left(rate), right(rate);
    double energy = 0;
    std::size_t frames = 0;
    for (int second = 0; second < 4; ++second) {
        // May return fewer frames than asked for, and 0 once the module has ended. Only the frames
        // returned are summed, since the rest of the buffers may hold the previous second.
        const std::size_t got = mod.read(rate, left.size(), left.data(), right.data());
        for (std::size_t i = 0; i < got; ++i)
            energy += left[i] * left[i] + right[i] * right[i];
        frames += got;
    }
    ASSERT_GT(frames, 0u);
    // Root mean square over both channels, hence two samples per frame; four full seconds make
    // 88200 frames and 176400 samples. The assertion before it rules out a division by zero.
    EXPECT_GT(std::sqrt(energy / (2 * frames)), 0.02);
}
#else
// Registered under the same name as the real test, so a build without the library reports it as
// skipped instead of silently dropping it.
TEST(MusicModule, PlaysAudiblyForHalfAMinuteToAMinuteBeforeLooping) {
    GTEST_SKIP() << "libopenmpt not found at configure time";
}
#endif

}  // namespace
