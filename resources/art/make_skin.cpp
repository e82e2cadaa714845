// make-skin: paints the 320 x 240 picture behind the three skinned windows
// (main window, folder chooser, installation window) and stores it as a JPEG.
//
// The windows take their shape from the picture: every pixel whose decoded
// colour equals the top-left pixel's colour is cut away. JPEG is lossy, so the
// see-through magenta is not fed through the usual RGB conversion (that one
// decodes as 255,0,254). Instead we hand libjpeg YCbCr samples and place the
// magenta pixels deep inside the region where the decoder's clamping turns
// them into exactly 255,0,255. That margin swallows the ringing and rounding
// of all three libjpeg IDCTs, so the outline can follow the shape pixel by
// pixel instead of 8 x 8 blocks (which the folder tree at (6,7) would not
// allow anyway: it shares the first block with the top-left key pixel).
//
//   make-skin [--mask MASK.pbm] [--preview PICTURE.ppm] OUTPUT.JPG
//
// --mask writes the intended see-through pixels as a binary PBM (1 = cut
// away), so tests can check the decoded JPEG against it. --preview writes the
// picture before compression.

#include "raster.h"

#include <array>
#include <cstdio>  // before jpeglib.h, which needs FILE
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include <jpeglib.h>

using namespace art;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

struct Rect {
    int x, y, w, h;
};

// Where the three windows put their controls. They must all land on opaque
// pixels; the picture is checked against this list before it is written.
constexpr Rect kControlAreas[] = {
    // Main window: three buttons and the scrolling text line.
    {212, 25, 106, 53}, {212, 84, 106, 53}, {212, 144, 106, 53}, {8, 200, 298, 30},
    // Folder chooser: tree, three buttons, the same scroller line.
    {6, 7, 186, 188}, {200, 8, 106, 53}, {200, 68, 106, 53}, {200, 128, 106, 53},
    // Installation window: two gauges, a text line and two buttons.
    {8, 39, 297, 23}, {8, 104, 297, 23}, {8, 205, 298, 24}, {8, 145, 106, 53},
    {208, 145, 106, 53},
};

// Sunken panels: the display on the left (logo, tree, gauges) and the light
// strip at the bottom that the navy scroller text runs over.
constexpr double kScreenLeft = 3, kScreenTop = 3, kScreenRight = 197, kScreenBottom = 197;
constexpr double kPaperLeft = 5, kPaperTop = 199, kPaperRight = 309, kPaperBottom = 234;
constexpr double kHorizon = 152;

// ---------------------------------------------------------------------------
// Silhouette

bool outsideCircle(int x, int y, double cx, double cy, double r) {
    return std::hypot(x + 0.5 - cx, y + 0.5 - cy) > r;
}

bool isCutAway(int x, int y) {
    // Rounded top-left corner; small, because the folder tree starts at (6,7).
    if (x < 10 && y < 10 && outsideCircle(x, y, 10, 10, 10))
        return true;
    // Chamfered top-right corner, clear of the buttons at (200,8) and (212,25).
    if (x - y > 299)
        return true;
    // The button column ends in a rounded step above the scroller strip.
    if (x >= 314 && y >= 203)
        return true;
    if (x >= 314 && y >= 198 && outsideCircle(x, y, 314, 198, 5))
        return true;
    // Rounded bottom corners of the scroller strip.
    if (x >= 306 && y >= 232 && outsideCircle(x, y, 306, 232, 8))
        return true;
    if (x < 12 && y >= 228 && outsideCircle(x, y, 12, 228, 12))
        return true;
    // Three vent slots in the bottom rim, for a bit of mechanical character.
    for (int slot = 0; slot < 3; ++slot) {
        const int left = 136 + slot * 18;
        if (y >= 236 && y <= 237 && x >= left && x < left + 12)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Logo: our own blocky 5 x 7 capitals (few diagonals: they stair-step badly
// once slanted), scaled up into chunky chrome letters.

constexpr std::array<std::string_view, 7> glyph(char c) {
    switch (c) {
    case 'M': return {"XXXXX", "X.X.X", "X.X.X", "X.X.X", "X.X.X", "X.X.X", "X.X.X"};
    case 'A': return {".XXX.", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"};
    case 'L': return {"X....", "X....", "X....", "X....", "X....", "X....", "XXXXX"};
    case 'T': return {"XXXXX", "..X..", "..X..", "..X..", "..X..", "..X..", "..X.."};
    case 'R': return {"XXXX.", "X...X", "X...X", "XXXX.", "X.X..", "X..X.", "X...X"};
    case 'E': return {"XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "XXXXX"};
    case 'V': return {"X...X", "X...X", "X...X", "X...X", "X...X", ".X.X.", "..X.."};
    default: return {".....", ".....", ".....", ".....", ".....", ".....", "....."};
    }
}

constexpr std::string_view kLogoText = "MALTREV";
// Glyph pixels become 4 x 4 cells; letters sit 3 pixels apart.
constexpr int kLogoCellWidth = 4;
constexpr int kLogoCellHeight = 4;
// Below the first nameplate, where the installation window's current gauge
// covers it and the main window shows it whole.
constexpr int kLogoTop = 31;
constexpr int kLogoHeight = 7 * kLogoCellHeight;
constexpr int kLogoAdvance = 5 * kLogoCellWidth + 3;
constexpr int kLogoWidth = int(kLogoText.size()) * kLogoAdvance - 3;
constexpr int kLogoSlantWidth = kLogoHeight / 5;
constexpr int kLogoLeft = int(kScreenLeft + kScreenRight - kLogoWidth - kLogoSlantWidth) / 2;

// Italic slant: rows further up move right.
int logoSlant(int y) { return (kLogoTop + kLogoHeight - y) * kLogoSlantWidth / kLogoHeight; }

bool logoInk(int x, int y) {
    y -= kLogoTop;
    if (y < 0 || y >= kLogoHeight)
        return false;
    x -= kLogoLeft + logoSlant(y + kLogoTop);
    if (x < 0 || x >= kLogoWidth)
        return false;
    const int letter = x / kLogoAdvance, column = (x % kLogoAdvance) / kLogoCellWidth;
    if (column >= 5)
        return false;
    return glyph(kLogoText[letter])[y / kLogoCellHeight][column] == 'X';
}

Rgb logoChrome(int y) {
    // Classic chrome: sky above a sharp horizon, warm ground below.
    static constexpr Stop stops[] = {
        {0.00, {120, 170, 250}}, {0.40, {236, 244, 255}}, {0.47, {255, 255, 255}},
        {0.50, {70, 50, 44}},    {0.58, {150, 96, 40}},   {0.80, {244, 200, 96}},
        {1.00, {255, 236, 170}},
    };
    return ramp(stops, (y - kLogoTop + 0.5) / kLogoHeight);
}

// ---------------------------------------------------------------------------
// Painting

Rgb steel(int x, int y) {
    static constexpr Stop stops[] = {{0.0, {156, 164, 194}}, {1.0, {84, 92, 128}}};
    Rgb c = ramp(stops, y / double(kHeight - 1));
    // Brushed metal: long faint horizontal streaks.
    const double streak = 0.7 * noise((x + 13 * y) / 11, y, 1) + 0.3 * noise(x, y, 2);
    return lighten(c, (streak - 0.5) * 0.09);
}

Rgb starrySky(int x, int y) {
    static constexpr Stop sky[] = {
        {0.00, {10, 14, 48}}, {0.55, {24, 22, 78}}, {0.90, {64, 34, 100}}, {1.00, {120, 60, 110}}};
    const double t = (y - kScreenTop) / (kHorizon - kScreenTop);
    Rgb c = ramp(sky, t);
    // Sparse stars, dimmer towards the horizon glow; none behind the logo.
    const double n = noise(x, y, 7);
    if (n > 0.9935 && y > kLogoTop + kLogoHeight + 4 && y < kHorizon - 12) {
        const double bright = 0.35 + 0.45 * noise(x, y, 8);
        c = mix(c, {230, 236, 255}, bright * (1.0 - 0.6 * t));
    }
    return c;
}

Rgb floorGrid(int x, int y) {
    // Receding checkerboard floor, supersampled 4 x 4 so it stays smooth into the distance.
    static constexpr Rgb darkTile{24, 20, 66}, lightTile{44, 34, 100}, haze{120, 60, 110};
    double r = 0, g = 0, b = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            const double py = y + (sy + 0.5) / 4, px = x + (sx + 0.5) / 4;
            const double depth = 300.0 / (py - kHorizon);
            const double wx = (px - (kScreenLeft + kScreenRight) / 2) * depth / 60.0;
            const double wz = depth / 4.0;
            const bool odd = (int(std::floor(wx)) + int(std::floor(wz))) & 1;
            Rgb c = mix(odd ? lightTile : darkTile, haze, std::min(1.0, depth / 320.0));
            r += c.r;
            g += c.g;
            b += c.b;
        }
    return {toByte(r / 16), toByte(g / 16), toByte(b / 16)};
}

// A ringed planet hanging between the installation window's two gauges,
// left of the second nameplate.
constexpr double kPlanetX = 52, kPlanetY = 84, kPlanetRadius = 17;
constexpr double kRingOuter = 31, kRingInner = 23, kRingFlatten = 0.24;

Rgb ringColour(double ringRadius) {
    const double band = (ringRadius - kRingInner) / (kRingOuter - kRingInner);
    if (band > 0.55 && band < 0.65)
        return {60, 48, 100};  // the gap in the ring
    return mix({150, 120, 170}, {96, 80, 140}, band);
}

// Colour of the planet scene at one sub-pixel point, or nothing (sky shows).
bool planetAt(double px, double py, Rgb& out) {
    const double dx = px - kPlanetX, dy = py - kPlanetY;
    // The ring is tilted: a flattened ellipse, slightly rotated.
    const double rx = dx * 0.97 + dy * 0.24, ry = -dx * 0.24 + dy * 0.97;
    const double ringRadius = std::hypot(rx, ry / kRingFlatten);
    const bool onRing = ringRadius > kRingInner && ringRadius < kRingOuter;
    const bool ringInFront = ry > 0;
    if (onRing && ringInFront) {
        out = ringColour(ringRadius);
        return true;
    }
    const double d = std::hypot(dx, dy);
    if (d < kPlanetRadius) {
        // Lit from the upper left, banded like a gas giant.
        const double nx = dx / kPlanetRadius, ny = dy / kPlanetRadius;
        const double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
        const double light = std::max(0.0, -0.55 * nx - 0.5 * ny + 0.67 * nz);
        static constexpr Stop bands[] = {{0.0, {70, 110, 150}}, {0.3, {90, 140, 170}},
                                         {0.5, {60, 96, 140}},  {0.7, {96, 150, 176}},
                                         {1.0, {70, 110, 150}}};
        const Rgb base = ramp(bands, 0.5 + 0.5 * std::sin(ny * 7.0 + 0.5 * nx));
        out = mix({16, 14, 46}, base, 0.15 + 0.9 * light);
        return true;
    }
    if (onRing) {
        out = ringColour(ringRadius);
        return true;
    }
    return false;
}

Rgb withPlanet(int x, int y, Rgb sky) {
    if (std::abs(x + 0.5 - kPlanetX) > kRingOuter + 2 || std::abs(y + 0.5 - kPlanetY) > kRingOuter)
        return sky;
    double r = 0, g = 0, b = 0;
    int hits = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            Rgb c = sky;
            hits += planetAt(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4, c);
            r += c.r;
            g += c.g;
            b += c.b;
        }
    if (hits == 0)
        return sky;
    return {toByte(r / 16), toByte(g / 16), toByte(b / 16)};
}

Rgb screen(int x, int y) {
    if (y < kHorizon)
        return withPlanet(x, y, starrySky(x, y));
    if (y < kHorizon + 1)
        return {236, 170, 120};  // horizon glow line
    return floorGrid(x, y);
}

Rgb paper(int x, int y) {
    static constexpr Stop stops[] = {{0.0, {248, 244, 230}}, {1.0, {218, 224, 240}}};
    Rgb c = ramp(stops, (y - kPaperTop) / (kPaperBottom - kPaperTop));
    return lighten(c, (noise(x, y, 5) - 0.5) * 0.02);
}

// Shading for the rim of a panel given the panel's signed distance field at
// a pixel: positive when the rim faces the light from the top left.
double facing(double left, double top, double right, double bottom, double radius, int x, int y) {
    auto d = [&](double px, double py) {
        return roundRectDistance(px, py, left, top, right, bottom, radius);
    };
    const double px = x + 0.5, py = y + 0.5;
    const double nx = d(px + 0.5, py) - d(px - 0.5, py), ny = d(px, py + 0.5) - d(px, py - 0.5);
    const double len = std::hypot(nx, ny);
    return len > 0 ? (nx + ny) / (len * std::sqrt(2.0)) : 0.0;
}

// A panel sunk into the metal: the top-left walls fall into shade, the
// bottom-right ones catch the light.
bool paintSunkenPanel(Image& img, int x, int y, double left, double top, double right,
                      double bottom, double radius, Rgb (*fill)(int, int)) {
    const double sd = roundRectDistance(x + 0.5, y + 0.5, left, top, right, bottom, radius);
    if (sd > 0)
        return false;
    const double light = facing(left, top, right, bottom, radius, x, y);
    if (sd > -1) {
        img.at(x, y) = light > 0 ? mix({40, 42, 72}, {236, 240, 255}, light)
                                 : mix({40, 42, 72}, {14, 12, 30}, -light);
    } else if (sd > -2) {
        const Rgb inner = fill(x, y);
        img.at(x, y) = light < 0 ? mix(inner, {8, 8, 20}, -light * 0.7) : lighten(inner, light * 0.15);
    } else {
        img.at(x, y) = fill(x, y);
    }
    return true;
}

// Pale nameplates under the installation window's two labels ("Current
// Progress:" at 101,7 and "Total Progress:" at 109,77: black bold text 13
// pixels high, about 130 and 110 wide). On the night sky black text could
// hardly be read; on the plates it stands at a contrast far above 4.5:1.
// Each plate bridges the display's rim onto the steel, which is light
// enough for the rest of the label.
constexpr Rect kNameplates[] = {{96, 4, 144, 23}, {104, 74, 124, 23}};
constexpr double kNameplateRadius = 3;

Rgb nameplate(int x, int y) {
    static constexpr Stop stops[] = {{0.0, {246, 242, 228}}, {1.0, {222, 220, 212}}};
    for (const Rect& r : kNameplates)
        if (y >= r.y && y < r.y + r.h)
            return lighten(ramp(stops, (y - r.y) / double(r.h - 1)), (noise(x, y, 9) - 0.5) * 0.02);
    return stops[0].colour;
}

// A plate raised off the surface: lit along its top left, shaded along its
// bottom right, with a thin dark edge so it reads on light steel too.
void paintNameplate(Image& img, const Rect& r) {
    const double left = r.x, top = r.y, right = r.x + r.w, bottom = r.y + r.h;
    for (int y = r.y - 1; y <= r.y + r.h; ++y)
        for (int x = r.x - 1; x <= r.x + r.w; ++x) {
            const double sd = roundRectDistance(x + 0.5, y + 0.5, left, top, right, bottom, kNameplateRadius);
            if (sd > 1)
                continue;
            if (sd > 0) {
                img.at(x, y) = mix(img.at(x, y), {24, 22, 46}, 1 - sd);
                continue;
            }
            const double light = facing(left, top, right, bottom, kNameplateRadius, x, y);
            const Rgb fill = nameplate(x, y);
            img.at(x, y) = sd > -1 ? lighten(fill, -light * 0.25) : fill;
        }
}

struct Picture {
    Image colour{kWidth, kHeight, kMagenta};
    std::vector<bool> cut = std::vector<bool>(kWidth * kHeight);
};

// Distance from each pixel to the nearest cut-away pixel (or the edge of the
// picture), capped: all the frame bevel needs.
std::vector<double> distanceToOutline(const std::vector<bool>& cut) {
    constexpr int reach = 5;
    std::vector<double> dist(cut.size(), reach);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            double best = reach;
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    const bool outside = nx < 0 || ny < 0 || nx >= kWidth || ny >= kHeight ||
                                         cut[ny * kWidth + nx];
                    if (outside)
                        best = std::min(best, std::hypot(dx, dy));
                }
            dist[y * kWidth + x] = best;
        }
    return dist;
}

Picture paint() {
    Picture pic;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pic.cut[y * kWidth + x] = isCutAway(x, y);

    Image& img = pic.colour;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (pic.cut[y * kWidth + x])
                continue;
            img.at(x, y) = steel(x, y);
            if (!paintSunkenPanel(img, x, y, kScreenLeft, kScreenTop, kScreenRight, kScreenBottom,
                                  6, screen))
                paintSunkenPanel(img, x, y, kPaperLeft, kPaperTop, kPaperRight, kPaperBottom, 5,
                                 paper);
        }

    // Logo with a dark outline and a drop shadow so it floats over the sky.
    for (int y = kLogoTop - 2; y < kLogoTop + kLogoHeight + 4; ++y)
        for (int x = kLogoLeft - 2; x < kLogoLeft + kLogoWidth + 12; ++x) {
            if (logoInk(x, y)) {
                Rgb c = logoChrome(y);
                // Bevel each chunky letter: light along its upper left, dark lower right.
                if (!logoInk(x - 1, y) || !logoInk(x, y - 1))
                    c = lighten(c, 0.35);
                else if (!logoInk(x + 1, y) || !logoInk(x, y + 1))
                    c = lighten(c, -0.35);
                img.at(x, y) = c;
                continue;
            }
            bool edge = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    edge = edge || logoInk(x + dx, y + dy);
            if (edge)
                img.at(x, y) = {16, 12, 36};
            else if (logoInk(x - 3, y - 3))
                img.at(x, y) = mix(img.at(x, y), {4, 4, 16}, 0.6);
        }

    // Engraved grooves above the button column: seen in the main and
    // installation windows, behind the chooser's first button; clear of the
    // first nameplate and the label's end beside it.
    for (int groove = 0; groove < 4; ++groove) {
        const int y = 9 + groove * 4;
        for (int x = 248; x <= 296; ++x) {
            img.at(x, y) = lighten(img.at(x, y), -0.45);
            img.at(x, y + 1) = lighten(img.at(x, y + 1), 0.35);
        }
    }

    for (const Rect& plate : kNameplates)
        paintNameplate(img, plate);

    // The outer rim of the whole window: a dark line, then a raised bevel.
    const std::vector<double> dist = distanceToOutline(pic.cut);
    auto distAt = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
            return 0.0;
        return dist[y * kWidth + x];
    };
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (pic.cut[y * kWidth + x])
                continue;
            const double d = distAt(x, y);
            if (d <= 1.0) {
                img.at(x, y) = {24, 22, 46};
            } else if (d < 3.5) {
                // The distance grows inwards, so its gradient says which way the rim faces.
                const double gx = distAt(x + 1, y) - distAt(x - 1, y);
                const double gy = distAt(x, y + 1) - distAt(x, y - 1);
                const double len = std::hypot(gx, gy);
                const double light = len > 0 ? (gx + gy) / (len * std::sqrt(2.0)) : 0.0;
                const double strength = d < 2.5 ? 0.75 : 0.35;
                img.at(x, y) = lighten(img.at(x, y), light * strength);
            }
        }
    return pic;
}

// ---------------------------------------------------------------------------
// Checks and output

// A decoded pixel can only come out as exact magenta if red and blue clip
// high and green clips low; keep every painted pixel well clear of that.
bool tooCloseToKey(Rgb c) { return c.r > 200 && c.b > 200 && c.g < 48; }

void check(const Picture& pic) {
    if (!pic.cut[0])
        throw std::runtime_error("the top-left pixel must be see-through");
    for (const Rect& r : kControlAreas)
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x)
                if (pic.cut[y * kWidth + x])
                    throw std::runtime_error("a control area is cut away at " + std::to_string(x) +
                                             "," + std::to_string(y));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (!pic.cut[y * kWidth + x] && tooCloseToKey(pic.colour.at(x, y)))
                throw std::runtime_error("painted pixel too close to the key colour at " +
                                         std::to_string(x) + "," + std::to_string(y));
}

struct File {
    explicit File(const std::string& path) : f(std::fopen(path.c_str(), "wb")) {
        if (!f)
            throw std::runtime_error("cannot create " + path);
    }
    ~File() {
        if (f)
            std::fclose(f);
    }
    void close(const std::string& path) {
        const bool ok = std::ferror(f) == 0;
        const bool closed = std::fclose(f) == 0;
        f = nullptr;
        if (!ok || !closed)
            throw std::runtime_error("cannot write " + path);
    }
    std::FILE* f;
};

void writeMask(const Picture& pic, const std::string& path) {
    File out(path);
    std::fprintf(out.f, "P4\n%d %d\n", kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; x += 8) {
            unsigned char bits = 0;
            for (int i = 0; i < 8 && x + i < kWidth; ++i)
                if (pic.cut[y * kWidth + x + i])
                    bits |= 0x80 >> i;
            std::fputc(bits, out.f);
        }
    out.close(path);
}

void writePreview(const Picture& pic, const std::string& path) {
    File out(path);
    std::fprintf(out.f, "P6\n%d %d\n255\n", kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Rgb c = pic.colour.at(x, y);
            const unsigned char px[3] = {c.r, c.g, c.b};
            std::fwrite(px, 1, 3, out.f);
        }
    out.close(path);
}

// JFIF's RGB -> YCbCr, rounded like libjpeg does it.
std::array<JSAMPLE, 3> toYCbCr(Rgb c) {
    const double y = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
    const double cb = -0.168736 * c.r - 0.331264 * c.g + 0.5 * c.b + 128;
    const double cr = 0.5 * c.r - 0.418688 * c.g - 0.081312 * c.b + 128;
    return {toByte(y), toByte(cb), toByte(cr)};
}

// Magenta as stored: Cb and Cr at their ceiling and Y inside the band where
// the decoder still clips to 255,0,255 (Y from 77 to 134 in theory). At the
// quality below the outline decodes exactly for any Y from 90 to 125, even
// with the coarse IFAST IDCT; 107 sits in the middle of that.
constexpr std::array<JSAMPLE, 3> kKeyYCbCr = {107, 255, 255};

// Lower qualities ring more at the cut-out edges; at 98 and up the IFAST
// IDCT loses precision (its multipliers round badly for steps of 1) and
// starts missing key pixels. 97 keeps the widest safety band for all IDCTs.
constexpr int kQuality = 97;

// libjpeg cannot unwind C++ frames; a generator may simply give up.
[[noreturn]] void jpegFailed(j_common_ptr cinfo) {
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    std::fprintf(stderr, "make-skin: libjpeg: %s\n", message);
    std::exit(1);
}

void writeJpeg(const Picture& pic, const std::string& path) {
    File out(path);
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jerr.error_exit = jpegFailed;
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out.f);
    cinfo.image_width = kWidth;
    cinfo.image_height = kHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_YCbCr;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, kQuality, TRUE);
    // Full-resolution chroma: the cut-out edges are sharp in colour too.
    for (int i = 0; i < cinfo.num_components; ++i) {
        cinfo.comp_info[i].h_samp_factor = 1;
        cinfo.comp_info[i].v_samp_factor = 1;
    }
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(kWidth * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = int(cinfo.next_scanline);
        for (int x = 0; x < kWidth; ++x) {
            const auto ycc = pic.cut[y * kWidth + x] ? kKeyYCbCr : toYCbCr(pic.colour.at(x, y));
            std::memcpy(&row[x * 3], ycc.data(), 3);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    out.close(path);
}

int usage() {
    std::fprintf(stderr, "usage: make-skin [--mask MASK.pbm] [--preview PICTURE.ppm] OUTPUT.JPG\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string output, mask, preview;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if ((arg == "--mask" || arg == "--preview") && i + 1 < argc)
            (arg == "--mask" ? mask : preview) = argv[++i];
        else if (!arg.starts_with("-") && output.empty())
            output = arg;
        else
            return usage();
    }
    if (output.empty())
        return usage();
    try {
        const Picture pic = paint();
        check(pic);
        writeJpeg(pic, output);
        if (!mask.empty())
            writeMask(pic, mask);
        if (!preview.empty())
            writePreview(pic, preview);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-skin: %s\n", e.what());
        return 1;
    }
    return 0;
}
