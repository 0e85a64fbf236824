#include "NameRules.h"

#include <locale.h>
#include <wchar.h>
#include <wctype.h>

#include <optional>
#include <vector>

namespace bk::host {

namespace {

// The code points of strict UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
std::optional<std::vector<char32_t>> decode(const std::string& text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        int more = 0;
        char32_t c = 0, least = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xe0) == 0xc0) {
            c = b & 0x1f, more = 1, least = 0x80;
        } else if ((b & 0xf0) == 0xe0) {
            c = b & 0x0f, more = 2, least = 0x800;
        } else if ((b & 0xf8) == 0xf0) {
            c = b & 0x07, more = 3, least = 0x10000;
        } else {
            return std::nullopt;
        }
        if (static_cast<std::size_t>(more) >= text.size() - i) return std::nullopt;
        for (int k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xc0) != 0x80) return std::nullopt;
            c = (c << 6) | (next & 0x3f);
        }
        if (more > 0 && c < least) return std::nullopt;
        if (c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return std::nullopt;
        out.push_back(c);
        i += static_cast<std::size_t>(more) + 1;
    }
    return out;
}

// The C library's Unicode classes, whatever locale the process runs in.
locale_t unicodeClasses() {
    static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return loc;
}

// Invisible characters that steer text: not part of any name.
bool isFormat(char32_t c) {
    return c == 0xad || c == 0x61c || c == 0x180e || (c >= 0x200b && c <= 0x200f) ||
           (c >= 0x202a && c <= 0x202e) || (c >= 0x2060 && c <= 0x206f) || c == 0xfeff;
}

// The thread in a locale for as long as this lives (wcwidth has no _l form).
class InLocale {
public:
    explicit InLocale(locale_t loc) : old_(uselocale(loc)) {}
    ~InLocale() { uselocale(old_); }
    InLocale(const InLocale&) = delete;
    InLocale& operator=(const InLocale&) = delete;

private:
    locale_t old_;
};

}  // namespace

NameFault nameFault(const std::string& name) {
    if (name.size() > kMaxNameCodePoints * 4) return NameFault::TooLong;
    const std::optional<std::vector<char32_t>> points = decode(name);
    if (!points) return NameFault::NotUtf8;
    if (points->empty()) return NameFault::Empty;
    if (points->size() > kMaxNameCodePoints) return NameFault::TooLong;
    const locale_t loc = unicodeClasses();
    if (loc == static_cast<locale_t>(0)) return NameFault::CannotCheck;
    const InLocale in(loc);
    bool seen = false, afterLetter = false;
    for (const char32_t c : *points) {
        const auto w = static_cast<wint_t>(c);
        if (iswcntrl_l(w, loc) || c == 0x7f) return NameFault::ControlCharacter;
        if (iswalnum_l(w, loc)) {
            seen = afterLetter = true;
            continue;
        }
        // A combining mark (a vowel sign, a virama, an accent) belongs to the letter before it;
        // the C library calls them punctuation, with no width.
        if (afterLetter && !isFormat(c) && ::wcwidth(static_cast<wchar_t>(c)) == 0) continue;
        afterLetter = false;
        if (iswspace_l(w, loc) || c == 0xa0 || c == 0x3000) continue;
        return NameFault::NotAllowed;
    }
    return seen ? NameFault::None : NameFault::NoLetterOrDigit;
}

}  // namespace bk::host
