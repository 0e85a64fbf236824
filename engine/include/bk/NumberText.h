#pragma once
// Numbers to text and back, the same in every locale: std::from_chars and std::to_chars where
// the standard library has them for floating point, and a checked strtod/snprintf stand-in where
// it has not (the browser build's library has them for integers only).
//
//   double d;
//   auto [end, error] = bk::readNumber(text.data(), text.data() + text.size(), d);
//   char buffer[32];
//   char* stop = bk::writeNumber(buffer, buffer + sizeof buffer, d);   // null if it did not fit
#include <charconv>
#include <system_error>
#include <type_traits>

namespace bk {

struct NumberRead {
    const char* end;
    std::errc error;  // std::errc() on success; as std::from_chars reports
};

// As std::from_chars with the general format: no leading spaces, no '+', no hexadecimal.
NumberRead readNumber(const char* first, const char* last, double& value);
NumberRead readNumber(const char* first, const char* last, float& value);
template <typename Int, typename = std::enable_if_t<std::is_integral_v<Int>>>
NumberRead readNumber(const char* first, const char* last, Int& value) {
    const auto [end, error] = std::from_chars(first, last, value);
    return {end, error};
}

// The shortest text that reads back as the same value; null when it does not fit.
char* writeNumber(char* first, char* last, double value);
char* writeNumber(char* first, char* last, float value);

// The stand-in on its own, built everywhere so it is tested beside the standard one.
namespace portable {
NumberRead readNumber(const char* first, const char* last, double& value);
NumberRead readNumber(const char* first, const char* last, float& value);
char* writeNumber(char* first, char* last, double value);
char* writeNumber(char* first, char* last, float value);
}  // namespace portable

}  // namespace bk
