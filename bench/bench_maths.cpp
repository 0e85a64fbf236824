// bench_maths: the engine's own maths (bk/Maths.h) against the C library's sinf, cosf, atan2f and
// powf: how often the two give different floats, and how fast each is.
//
//     bench_maths [N]      N inputs a function and set (default 4194304)
//
// Two sets of inputs: a stride through every float's bits (every exponent, huge arguments,
// subnormals, infinities, NaNs), and play's range (angles within ±64 radians, atan2 of points
// within ±64, eases' bases in [0, 1) to exponents in (0, 8]). Differences are counted as result
// bits (any NaN counts as the same NaN) and by how many ulps apart. Speed: nanoseconds a call over
// play's inputs, best of five passes, and ours over the C library's from the same run.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bk/Maths.h"

namespace {

float fromBits(uint32_t b) {
    float x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}
uint32_t bitsOf(float x) {
    uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}
float scaled(uint32_t n, int32_t offset, float step) {
    return static_cast<float>(static_cast<int32_t>(n) - offset) * step;
}

struct Input {
    float a, b;  // sin and cos take a; atan2 (b, a); pow (a, b)
};

std::vector<Input> spread(uint32_t n, bool forPow) {
    std::vector<Input> in(n);
    const uint32_t stride = static_cast<uint32_t>((1ull << 32) / n) | 1u;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t u = i * stride, w = i * 40503u + 7u;
        const float x = fromBits(u);
        if (forPow) {
            float e = scaled(w % 8192u, 4096, 1.0f / 64);
            float base = std::fabs(x);
            if (w % 8 == 0) {
                e = std::trunc(e);
                base = -base;
            }
            in[i] = {base, e};
        } else {
            in[i] = {x, fromBits(i * 2654435761u)};
        }
    }
    return in;
}

std::vector<Input> play(uint32_t n, bool forPow) {
    std::vector<Input> in(n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t u = i * 4099u, v = i * 2654435761u, w = i * 40503u + 7u;
        if (forPow)
            in[i] = {scaled(w % (1u << 24), 0, 0x1p-24f), scaled(v % 512u + 1, 0, 1.0f / 64)};
        else
            in[i] = {scaled(u % (1u << 21), 1 << 20, 0x1p-14f),
                     scaled(v % (1u << 21), 1 << 20, 0x1p-14f)};
    }
    return in;
}

enum class Fn { Sin, Cos, Atan2, Pow };
const char* name(Fn f) {
    switch (f) {
        case Fn::Sin:
            return "sin";
        case Fn::Cos:
            return "cos";
        case Fn::Atan2:
            return "atan2";
        default:
            return "pow";
    }
}
float ours(Fn f, const Input& in) {
    switch (f) {
        case Fn::Sin:
            return bk::maths::sin(in.a);
        case Fn::Cos:
            return bk::maths::cos(in.a);
        case Fn::Atan2:
            return bk::maths::atan2(in.b, in.a);
        default:
            return bk::maths::pow(in.a, in.b);
    }
}
float libm(Fn f, const Input& in) {
    switch (f) {
        case Fn::Sin:
            return ::sinf(in.a);
        case Fn::Cos:
            return ::cosf(in.a);
        case Fn::Atan2:
            return ::atan2f(in.b, in.a);
        default:
            return ::powf(in.a, in.b);
    }
}

int64_t ulpsApart(float a, float b) {
    auto ordered = [](float x) {
        const int64_t i = static_cast<int32_t>(bitsOf(x));
        return i < 0 ? static_cast<int64_t>(INT32_MIN) - i : i;
    };
    return std::llabs(ordered(a) - ordered(b));
}

void agreement(Fn f, const char* set, const std::vector<Input>& in) {
    int64_t differ = 0, beyondOne = 0, nanMismatch = 0;
    for (const Input& x : in) {
        const float a = ours(f, x), b = libm(f, x);
        if (std::isnan(a) && std::isnan(b)) continue;
        if (bitsOf(a) == bitsOf(b)) continue;
        ++differ;
        if (std::isnan(a) || std::isnan(b))
            ++nanMismatch;
        else if (ulpsApart(a, b) > 1)
            ++beyondOne;
    }
    std::printf(
        "  %-6s %-11s %9zu inputs: %8lld differ (%7.4f %%), %lld beyond 1 ulp, %lld NaN "
        "against a number\n",
        name(f), set, in.size(), static_cast<long long>(differ),
        100.0 * static_cast<double>(differ) / static_cast<double>(in.size()),
        static_cast<long long>(beyondOne), static_cast<long long>(nanMismatch));
}

volatile uint32_t gSink;

template <typename F>
double nanosecondsACall(const std::vector<Input>& in, F&& call) {
    double best = 1e30;
    for (int pass = 0; pass < 5; ++pass) {
        uint32_t sink = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const Input& x : in) sink ^= bitsOf(call(x));
        const auto end = std::chrono::steady_clock::now();
        gSink = sink;
        best = std::min(best, std::chrono::duration<double, std::nano>(end - start).count());
    }
    return best / static_cast<double>(in.size());
}

}  // namespace

int main(int argc, char** argv) {
    const uint32_t n =
        argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : (1u << 22);
    if (n == 0) {
        std::fprintf(stderr, "usage: bench_maths [N > 0]\n");
        return 2;
    }
    const Fn fns[] = {Fn::Sin, Fn::Cos, Fn::Atan2, Fn::Pow};
    std::printf("bk::maths against the C library, result bits:\n");
    for (Fn f : fns) {
        const bool forPow = f == Fn::Pow;
        agreement(f, "every float", spread(n, forPow));
        agreement(f, "play", play(n, forPow));
    }
    std::printf("speed over play's inputs, ns a call (best of 5 passes):\n");
    for (Fn f : fns) {
        const std::vector<Input> in = play(n, f == Fn::Pow);
        const double a = nanosecondsACall(in, [f](const Input& x) { return ours(f, x); });
        const double b = nanosecondsACall(in, [f](const Input& x) { return libm(f, x); });
        std::printf("  %-6s ours %6.2f  C library %6.2f  ours / C library %5.2f\n", name(f), a, b,
                    a / b);
    }
    return 0;
}
