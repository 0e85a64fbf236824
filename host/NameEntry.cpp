#include "NameEntry.h"

#include <locale.h>
#include <wchar.h>
#include <wctype.h>

#include <optional>
#include <vector>

namespace bk::host {

namespace {

// Longer than any name: a paste of a page of text is not kept whole.
constexpr std::size_t kMaxFieldBytes = 256;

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

bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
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

NameProblem nameProblem(const std::string& name) {
    if (name.size() > kMaxNameCodePoints * 4) return NameProblem::TooLong;
    const std::optional<std::vector<char32_t>> points = decode(name);
    if (!points) return NameProblem::NotAllowed;
    if (points->empty()) return NameProblem::Empty;
    if (points->size() > kMaxNameCodePoints) return NameProblem::TooLong;
    const locale_t loc = unicodeClasses();
    // Without the classes the service's answer alone decides.
    if (loc == static_cast<locale_t>(0)) return NameProblem::None;
    const InLocale in(loc);
    bool seen = false, afterLetter = false;
    for (const char32_t c : *points) {
        const auto w = static_cast<wint_t>(c);
        if (iswcntrl_l(w, loc) || c == 0x7f) return NameProblem::NotAllowed;
        if (iswalnum_l(w, loc)) {
            seen = afterLetter = true;
            continue;
        }
        // A combining mark belongs to the letter before it; the C library gives it no width.
        if (afterLetter && !isFormat(c) && ::wcwidth(static_cast<wchar_t>(c)) == 0) continue;
        afterLetter = false;
        if (iswspace_l(w, loc) || c == 0xa0 || c == 0x3000) continue;
        return NameProblem::NotAllowed;
    }
    return seen ? NameProblem::None : NameProblem::NoLetter;
}

const char* nameProblemText(NameProblem problem) {
    switch (problem) {
        case NameProblem::None:
            return "";
        case NameProblem::Empty:
            return "Type a name first";
        case NameProblem::TooLong:
            return "A name has at most 16 characters";
        case NameProblem::NotAllowed:
            return "Only letters, digits and spaces";
        case NameProblem::NoLetter:
            return "A name needs a letter or digit";
    }
    return "";
}

std::size_t codePointCount(const std::string& text) {
    std::size_t n = 0;
    for (const char c : text)
        if (!isContinuation(c)) ++n;
    return n;
}

std::string firstCodePoints(const std::string& text, std::size_t points) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isContinuation(text[i])) continue;
        if (seen++ == points) return text.substr(0, i);
    }
    return text;
}

bool NameField::takes(const SDL_Event& event) const {
    switch (event.type) {
        case SDL_TEXTINPUT:
        case SDL_TEXTEDITING:
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return true;
        default:
            return false;
    }
}

NameField::Step NameField::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_TEXTINPUT:
            composing_.clear();
            typed(event.text.text);
            return Step::Changed;
        case SDL_TEXTEDITING:
            composing_ = event.edit.text;
            return Step::Changed;
        case SDL_KEYDOWN:
            // While the input method composes, its own keys edit the composition.
            if (!composing_.empty()) return Step::None;
            switch (event.key.keysym.sym) {
                case SDLK_BACKSPACE:
                    backspace();
                    return Step::Changed;
                case SDLK_RETURN:
                case SDLK_KP_ENTER:
                    return Step::Submit;
                case SDLK_ESCAPE:
                    return Step::Cancel;
                default:
                    return Step::None;
            }
        default:
            return Step::None;
    }
}

void NameField::replace(const std::string& text) {
    composing_.clear();
    text_.clear();
    typed(text);
}

void NameField::typed(const std::string& text) {
    if (text_.size() + text.size() > kMaxFieldBytes) return;
    text_ += text;
}

void NameField::backspace() {
    while (!text_.empty()) {
        const char last = text_.back();
        text_.pop_back();
        if (!isContinuation(last)) break;
    }
}

void NameField::clear() {
    text_.clear();
    composing_.clear();
}

}  // namespace bk::host
