#pragma once
// How a picture looks to a viewer with red-green colour blindness: the dichromat simulation
// matrices of Machado, Oliveira and Fernandes (2009) at full severity, applied in linear RGB.
// Header-only: the colour_sim tool and the tests share it.
//
//   colourvision::simulate(rgba.data(), rgba.size() / 4, colourvision::Deficiency::Deuteranopia);
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace colourvision {

enum class Deficiency { Deuteranopia, Protanopia };

inline std::optional<Deficiency> deficiencyNamed(const std::string& name) {
    if (name == "deuteranopia" || name == "deutan") return Deficiency::Deuteranopia;
    if (name == "protanopia" || name == "protan") return Deficiency::Protanopia;
    return std::nullopt;
}

inline const char* nameOf(Deficiency d) {
    return d == Deficiency::Deuteranopia ? "deuteranopia" : "protanopia";
}

using Matrix = std::array<std::array<double, 3>, 3>;

inline const Matrix& matrixOf(Deficiency d) {
    static const Matrix deuteranopia{{{0.367322, 0.860646, -0.227968},
                                      {0.280085, 0.672501, 0.047413},
                                      {-0.011820, 0.042940, 0.968881}}};
    static const Matrix protanopia{{{0.152286, 1.052583, -0.204868},
                                    {0.114503, 0.786281, 0.099216},
                                    {-0.003882, -0.048116, 1.051998}}};
    return d == Deficiency::Deuteranopia ? deuteranopia : protanopia;
}

inline double toLinear(std::uint8_t c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

inline std::uint8_t fromLinear(double v) {
    v = std::clamp(v, 0.0, 1.0);
    const double e = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    return static_cast<std::uint8_t>(std::lround(e * 255));
}

struct Rgb {
    std::uint8_t r, g, b;
};

inline Rgb simulate(Rgb c, Deficiency d) {
    const Matrix& m = matrixOf(d);
    const double in[3] = {toLinear(c.r), toLinear(c.g), toLinear(c.b)};
    std::uint8_t out[3];
    for (int i = 0; i < 3; ++i)
        out[i] = fromLinear(m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2]);
    return {out[0], out[1], out[2]};
}

// `pixels` RGBA pixels in place; alpha is kept.
inline void simulate(std::uint8_t* rgba, std::size_t pixels, Deficiency d) {
    for (std::size_t i = 0; i < pixels; ++i) {
        std::uint8_t* p = rgba + i * 4;
        const Rgb s = simulate(Rgb{p[0], p[1], p[2]}, d);
        p[0] = s.r;
        p[1] = s.g;
        p[2] = s.b;
    }
}

// CIE L*a*b* (D65) of an sRGB colour, for measuring how far apart two colours look.
struct Lab {
    double l, a, b;
};

inline Lab labOf(Rgb c) {
    const double r = toLinear(c.r), g = toLinear(c.g), b = toLinear(c.b);
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// The hue angle in degrees, 0 to 360.
inline double hueOf(Rgb c) {
    const Lab lab = labOf(c);
    const double h = std::atan2(lab.b, lab.a) * 180 / 3.14159265358979323846;
    return h < 0 ? h + 360 : h;
}

// How far apart two hues are, 0 to 180 degrees.
inline double hueDistance(Rgb a, Rgb b) {
    const double d = std::fabs(hueOf(a) - hueOf(b));
    return d > 180 ? 360 - d : d;
}

}  // namespace colourvision
