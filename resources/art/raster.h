// Tiny raster helpers shared by the art generators. Everything is computed in
// doubles and rounded once, so the pictures come out identical on every build.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace art {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(Rgb, Rgb) = default;
};

// Both pictures use pure magenta as their see-through colour.
inline constexpr Rgb kMagenta{255, 0, 255};

inline std::uint8_t toByte(double v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

inline Rgb mix(Rgb a, Rgb b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {toByte(a.r + (b.r - a.r) * t), toByte(a.g + (b.g - a.g) * t),
            toByte(a.b + (b.b - a.b) * t)};
}

// Adds (or with a negative amount removes) light without shifting the hue much.
inline Rgb lighten(Rgb c, double amount) {
    return amount >= 0 ? mix(c, {255, 255, 255}, amount) : mix(c, {0, 0, 0}, -amount);
}

// Piecewise-linear colour ramp over [0, 1].
struct Stop {
    double at;
    Rgb colour;
};

template <std::size_t N>
Rgb ramp(const Stop (&stops)[N], double t) {
    if (t <= stops[0].at)
        return stops[0].colour;
    for (std::size_t i = 1; i < N; ++i)
        if (t <= stops[i].at)
            return mix(stops[i - 1].colour, stops[i].colour,
                       (t - stops[i - 1].at) / (stops[i].at - stops[i - 1].at));
    return stops[N - 1].colour;
}

class Image {
public:
    Image(int width, int height, Rgb fill = {}) : w_(width), h_(height), px_(width * height, fill) {}
    int width() const { return w_; }
    int height() const { return h_; }
    Rgb& at(int x, int y) { return px_[y * w_ + x]; }
    Rgb at(int x, int y) const { return px_[y * w_ + x]; }

private:
    int w_, h_;
    std::vector<Rgb> px_;
};

// Signed distance from a point to a rounded rectangle given by its pixel
// edges: negative inside. Used both for shapes and for bevel lighting.
inline double roundRectDistance(double px, double py, double left, double top, double right,
                                double bottom, double radius) {
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    const double qx = std::abs(px - cx) - ((right - left) / 2 - radius);
    const double qy = std::abs(py - cy) - ((bottom - top) / 2 - radius);
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) -
           radius;
}

// Small deterministic hash for texture noise in [0, 1).
inline double noise(std::uint32_t x, std::uint32_t y, std::uint32_t seed = 0) {
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return (h & 0xffffff) / double(0x1000000);
}

}  // namespace art
