// maths-digest: a digest of bk::maths's results over a few million inputs, so that two builds
// (the native one and the page's WebAssembly under node) can be shown to compute the same bits.
//
//     maths-digest                 print the digest, a line a function
//     maths-digest --check FILE    the same, and exit 1 when it is not FILE's text
//     maths-digest --libm          the same inputs through the C library's sinf, cosf, atan2f
//                                  and powf (which differ between C libraries)
//
// Half the inputs stride through every float's bits (subnormals, huge arguments, infinities,
// NaNs), half lie where play goes (angles within ±64 radians, eases' bases in [0, 1)). Inputs are
// made from integers alone, so they are the same bits everywhere too.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "bk/Maths.h"

namespace {

constexpr uint32_t kInputs = 1u << 20;  // a function
constexpr uint32_t kStride = 4099;      // kInputs of these cover the 32 bits about once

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

// FNV-1a over the result bits, byte by byte from the low end on every machine.
struct Digest {
    uint64_t h = 0xcbf29ce484222325ull;
    void add(float x) {
        const uint32_t b = bitsOf(x);
        for (int i = 0; i < 4; ++i) {
            h ^= (b >> (8 * i)) & 0xffu;
            h *= 0x100000001b3ull;
        }
    }
};

struct Functions {
    float (*sin)(float);
    float (*cos)(float);
    float (*atan2)(float, float);
    float (*pow)(float, float);
};

float libmSin(float x) {
    return ::sinf(x);
}
float libmCos(float x) {
    return ::cosf(x);
}
float libmAtan2(float y, float x) {
    return ::atan2f(y, x);
}
float libmPow(float x, float y) {
    return ::powf(x, y);
}

// Exact: an integer below 2^24 times a power of two.
float scaled(uint32_t n, int32_t offset, float step) {
    return static_cast<float>(static_cast<int32_t>(n) - offset) * step;
}

std::string digest(const Functions& f) {
    Digest sin, cos, atan2, pow;
    for (uint32_t i = 0; i < kInputs; ++i) {
        const uint32_t u = i * kStride, v = i * 2654435761u, w = i * 40503u + 7u;
        if (i % 2 == 0) {
            const float x = fromBits(u), y = fromBits(v);
            sin.add(f.sin(x));
            cos.add(f.cos(x));
            atan2.add(f.atan2(y, x));
            // Every positive base, an exponent in [-64, 64); every eighth base negative and its
            // exponent an integer.
            float e = scaled(w % 8192u, 4096, 1.0f / 64);
            float base = std::fabs(x);
            if (w % 8 == 0) {
                e = std::trunc(e);
                base = -base;
            }
            pow.add(f.pow(base, e));
        } else {
            const float x = scaled(u % (1u << 21), 1 << 20, 0x1p-14f);
            const float y = scaled(v % (1u << 21), 1 << 20, 0x1p-14f);
            sin.add(f.sin(x));
            cos.add(f.cos(x));
            atan2.add(f.atan2(y, x));
            pow.add(f.pow(scaled(w % (1u << 24), 0, 0x1p-24f), scaled(v % 512u + 1, 0, 1.0f / 64)));
        }
    }
    char text[256];
    std::snprintf(
        text, sizeof text, "sin %u %016llx\ncos %u %016llx\natan2 %u %016llx\npow %u %016llx\n",
        kInputs, static_cast<unsigned long long>(sin.h), kInputs,
        static_cast<unsigned long long>(cos.h), kInputs, static_cast<unsigned long long>(atan2.h),
        kInputs, static_cast<unsigned long long>(pow.h));
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    Functions f{bk::maths::sin, bk::maths::cos, bk::maths::atan2, bk::maths::pow};
    const char* check = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--libm") {
            f = {libmSin, libmCos, libmAtan2, libmPow};
        } else if (arg == "--check" && i + 1 < argc) {
            check = argv[++i];
        } else {
            std::fprintf(stderr, "usage: maths-digest [--libm] [--check FILE]\n");
            return 2;
        }
    }
    const std::string ours = digest(f);
    std::fputs(ours.c_str(), stdout);
    if (!check) return 0;
    std::ifstream in(check);
    if (!in) {
        std::fprintf(stderr, "maths-digest: cannot read %s\n", check);
        return 1;
    }
    std::stringstream want;
    want << in.rdbuf();
    if (want.str() != ours) {
        std::fprintf(stderr, "maths-digest: differs from %s, which holds:\n%s", check,
                     want.str().c_str());
        return 1;
    }
    return 0;
}
