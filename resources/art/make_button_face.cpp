// make-button-face: paints the 106 x 53 face of the skinned buttons, a
// rounded metal bar on see-through magenta, and stores it as a 24-bit BMP.
// The button draws its caption (dark, with an olive highlight) over the
// middle, so the bar stays light and calm there.
//
//   make-button-face OUTPUT.bmp
//
// The outline is hard-edged on purpose: the key is an exact colour match, so
// any blend towards magenta would leave a pink fringe around the button.

#include "raster.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

using namespace art;

namespace {

constexpr int kWidth = 106;
constexpr int kHeight = 53;

// The bar's pixel edges; fully rounded ends.
constexpr double kLeft = 2, kTop = 5, kRight = 104, kBottom = 48;
constexpr double kRadius = (kBottom - kTop) / 2;

double barDistance(double px, double py) {
    return roundRectDistance(px, py, kLeft, kTop, kRight, kBottom, kRadius);
}

Rgb barColour(int x, int y) {
    const double px = x + 0.5, py = y + 0.5;
    const double sd = barDistance(px, py);
    if (sd > -1.25)
        return {34, 36, 62};

    static constexpr Stop body[] = {
        {0.00, {228, 232, 244}}, {0.35, {216, 220, 236}}, {0.75, {186, 192, 218}},
        {0.92, {160, 168, 200}}, {1.00, {198, 204, 228}},
    };
    Rgb c = ramp(body, (py - kTop) / (kBottom - kTop));

    // Soft glassy sheen across the upper third, above where the caption sits.
    const double sheen = roundRectDistance(px, py, kLeft + 10, kTop + 3, kRight - 10, kTop + 14, 5.5);
    if (sheen < 0)
        c = lighten(c, 0.7 * std::min(1.0, -sheen / 3.0));

    // Raised rim: light from the top left, measured on the outline's normal.
    if (sd > -3.5) {
        const double nx = barDistance(px + 0.5, py) - barDistance(px - 0.5, py);
        const double ny = barDistance(px, py + 0.5) - barDistance(px, py - 0.5);
        const double len = std::hypot(nx, ny);
        const double light = len > 0 ? -(nx + ny) / (len * std::sqrt(2.0)) : 0.0;
        const double strength = sd > -2.25 ? 0.6 : 0.3;
        c = light > 0 ? lighten(c, light * strength) : mix(c, {70, 76, 112}, -light * strength);
    }
    return c;
}

Image paintFace() {
    Image img(kWidth, kHeight, kMagenta);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (barDistance(x + 0.5, y + 0.5) <= 0)
                img.at(x, y) = barColour(x, y);
    return img;
}

void put16(std::vector<unsigned char>& out, unsigned v) {
    out.push_back(v & 0xff);
    out.push_back((v >> 8) & 0xff);
}

void put32(std::vector<unsigned char>& out, unsigned v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// Windows BMP: BITMAPFILEHEADER, BITMAPINFOHEADER, then bottom-up BGR rows
// padded to four bytes.
std::vector<unsigned char> encodeBmp(const Image& img) {
    const unsigned rowBytes = (img.width() * 3 + 3) & ~3u;
    const unsigned pixelBytes = rowBytes * img.height();
    const unsigned headerBytes = 14 + 40;
    std::vector<unsigned char> out;
    out.push_back('B');
    out.push_back('M');
    put32(out, headerBytes + pixelBytes);
    put32(out, 0);  // reserved
    put32(out, headerBytes);
    put32(out, 40);
    put32(out, img.width());
    put32(out, img.height());  // positive: bottom-up
    put16(out, 1);             // planes
    put16(out, 24);            // bits per pixel
    put32(out, 0);             // BI_RGB
    put32(out, pixelBytes);
    put32(out, 2835);  // 72 dpi
    put32(out, 2835);
    put32(out, 0);  // colours used
    put32(out, 0);  // colours important
    for (int y = img.height() - 1; y >= 0; --y) {
        for (int x = 0; x < img.width(); ++x) {
            const Rgb c = img.at(x, y);
            out.push_back(c.b);
            out.push_back(c.g);
            out.push_back(c.r);
        }
        out.resize(out.size() + rowBytes - img.width() * 3, 0);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: make-button-face OUTPUT.bmp\n");
        return 2;
    }
    const std::vector<unsigned char> bmp = encodeBmp(paintFace());
    std::FILE* f = std::fopen(argv[1], "wb");
    const bool ok = f && std::fwrite(bmp.data(), 1, bmp.size(), f) == bmp.size();
    if (!f || std::fclose(f) != 0 || !ok) {
        std::fprintf(stderr, "make-button-face: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
