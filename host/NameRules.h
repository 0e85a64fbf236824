#pragma once
// Players' display names, as the score service takes them and the board checks them first: 1 to
// 16 code points of letters, digits and spaces of any script (the C library's Unicode classes),
// combining marks right after a letter or digit, at least one letter or digit, no control or
// invisible format characters.
#include <cstddef>
#include <string>

namespace bk::host {

inline constexpr std::size_t kMaxNameCodePoints = 16;

enum class NameFault {
    None,
    NotUtf8,
    Empty,
    TooLong,  // past kMaxNameCodePoints
    ControlCharacter,
    NotAllowed,       // punctuation, a symbol, an invisible format character
    NoLetterOrDigit,  // only spaces (and marks)
    CannotCheck,      // the C library has no C.UTF-8 classes here
};

// What is wrong with `name` (UTF-8), None when nothing.
NameFault nameFault(const std::string& name);

}  // namespace bk::host
