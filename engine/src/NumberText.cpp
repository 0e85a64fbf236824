/*
 * Reads and writes floats and doubles as text with std::from_chars and std::to_chars where the
 * library has them, and otherwise with strtod, strtof and snprintf shaped to follow their
 * conventions. Reading limits the input to what may be parsed, parses a terminated copy and maps
 * the stop position back into the caller's range. Writing tries rising precision until the text
 * reads back equal, then picks the plain or the scientific form. The portable versions are
 * compiled in both cases.
 */
#include "bk/NumberText.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace bk {

namespace {

// Where std::from_chars would stop reading at once (spaces or '+' in front, which strtod
// takes), or `last`; a hexadecimal "0x" reads as the 0 alone, as std::from_chars reads it.
const char* readableEnd(const char* first, const char* last) {
    if (first == last) return first;
    const char* p = first;
    if (*p == '-') ++p;
    if (p == last) return first;
    const char c = *p;
    const bool digit = (c >= '0' && c <= '9') || c == '.';
    const bool word = c == 'i' || c == 'I' || c == 'n' || c == 'N';  // inf, nan
    if (!digit && !word) return first;
    // For "-0x1F" the limit falls after "-0", so the value read is -0 and the caller's end points
    // at the x.
    if (c == '0' && p + 1 < last && (p[1] == 'x' || p[1] == 'X')) return p + 1;
    return last;
}

template <typename Real, typename Parse>
NumberRead readWith(const char* first, const char* last, Real& value, Parse parse) {
    const char* limit = readableEnd(first, last);
    if (limit == first) return {first, std::errc::invalid_argument};
    const std::string text(first, limit);  // strtod wants the end marked
    char* stop = nullptr;
    errno = 0;
    const Real parsed = parse(text.c_str(), &stop);
    if (stop == text.c_str()) return {first, std::errc::invalid_argument};
    // The copy starts at first, so an offset into it is the same offset into the caller's text.
    const char* end = first + (stop - text.c_str());
    // strtod says ERANGE for a subnormal result too, which std::from_chars reads as it is.
    if (errno == ERANGE && (parsed == 0 || std::isinf(parsed)))
        return {end, std::errc::result_out_of_range};
    // Each failure returns before this store, so a failed read leaves the caller's number as it
    // was.
    value = parsed;
    return {end, std::errc()};
}

// The shortest digits that read back (`scientific`, as "%.*e" wrote them), written as
// std::to_chars writes them: plain, to the same last digit, when that is no longer, so that a
// build without it writes a value alike.
std::string shortestText(const char* scientific, double value) {
    // 10000 arrives as "1e+04" and becomes "10000", a tie that the plain form wins; 100000 would
    // take six characters against five and stays "1e+05".
    const std::string text = scientific;
    const std::size_t e = text.find('e');
    if (e == std::string::npos) return text;
    long digits = 0;
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] >= '0' && text[i] <= '9') ++digits;
    const long exponent = std::strtol(text.c_str() + e + 1, nullptr, 10);
    // Places the last kept digit: "1.25e-01" has 3 digits and exponent -1, so 3 decimals and
    // "0.125". For "1e+03" the count is negative and no decimals are printed.
    const long decimals = digits - 1 - exponent;
    char plain[400];
    const int length = std::snprintf(plain, sizeof plain, "%.*f",
                                     static_cast<int>(decimals > 0 ? decimals : 0), value);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof plain) return text;
    return static_cast<std::size_t>(length) <= text.size() ? std::string(plain) : text;
}

template <typename Real, typename Parse>
char* writeWith(char* first, char* last, Real value, int maxDigits, Parse parse) {
    char buffer[64];
    std::string text;
    if (std::isnan(value)) {
        text = std::signbit(value) ? "-nan" : "nan";
    } else if (std::isinf(value)) {
        text = value < 0 ? "-inf" : "inf";
    } else {
        // 17 significant digits for a double and 9 for a float bring the value back, so the loop
        // ends with a text that reads back equal. A float is compared through strtof, which lets
        // 0.1f stop at "1e-01" although its widened double is not 0.1.
        for (int digits = 1; digits <= maxDigits; ++digits) {
            std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, static_cast<double>(value));
            if (parse(buffer, nullptr) == value) break;
        }
        text = shortestText(buffer, static_cast<double>(value));
    }
    // No terminator is written. A text that does not fit writes nothing and gives null; otherwise
    // the result points just past the last character.
    if (text.empty() || static_cast<std::ptrdiff_t>(text.size()) > last - first) return nullptr;
    std::memcpy(first, text.data(), text.size());
    return first + text.size();
}

}  // namespace

namespace portable {

NumberRead readNumber(const char* first, const char* last, double& value) {
    return readWith(first, last, value, [](const char* s, char** e) { return std::strtod(s, e); });
}
NumberRead readNumber(const char* first, const char* last, float& value) {
    return readWith(first, last, value, [](const char* s, char** e) { return std::strtof(s, e); });
}
char* writeNumber(char* first, char* last, double value) {
    return writeWith(first, last, value, 17,
                     [](const char* s, char** e) { return std::strtod(s, e); });
}
char* writeNumber(char* first, char* last, float value) {
    return writeWith(first, last, value, 9,
                     [](const char* s, char** e) { return std::strtof(s, e); });
}

}  // namespace portable

#if defined(__cpp_lib_to_chars)

NumberRead readNumber(const char* first, const char* last, double& value) {
    const auto [end, error] = std::from_chars(first, last, value);
    return {end, error};
}
NumberRead readNumber(const char* first, const char* last, float& value) {
    const auto [end, error] = std::from_chars(first, last, value);
    return {end, error};
}
char* writeNumber(char* first, char* last, double value) {
    const auto [end, error] = std::to_chars(first, last, value);
    return error == std::errc() ? end : nullptr;
}
char* writeNumber(char* first, char* last, float value) {
    const auto [end, error] = std::to_chars(first, last, value);
    return error == std::errc() ? end : nullptr;
}

#else

NumberRead readNumber(const char* first, const char* last, double& value) {
    return portable::readNumber(first, last, value);
}
NumberRead readNumber(const char* first, const char* last, float& value) {
    return portable::readNumber(first, last, value);
}
char* writeNumber(char* first, char* last, double value) {
    return portable::writeNumber(first, last, value);
}
char* writeNumber(char* first, char* last, float value) {
    return portable::writeNumber(first, last, value);
}

#endif

}  // namespace bk
