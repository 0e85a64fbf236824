/*
 * Reads a dynamically typed value as the type the caller wants, converting between booleans,
 * numbers and text where that makes sense. The numeric readers share numberOf, which parses text
 * strictly and reports failure as an empty optional. A mismatch yields the caller's fallback, or a
 * shared empty object for arrays, maps and lookups.
 */
#include "bk/Value.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "bk/NumberText.h"

namespace bk {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The whole text (surrounding blanks allowed) must be one decimal number.
std::optional<double> parseNumber(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && isSpace(text[begin])) ++begin;
    while (end > begin && isSpace(text[end - 1])) --end;
    if (begin < end && text[begin] == '+') ++begin;
    if (begin == end) return std::nullopt;
    double result = 0.0;
    const char* first = text.data() + begin;
    const char* last = text.data() + end;
    auto [ptr, ec] = readNumber(first, last, result);
    // Text left over after the number is refused: "12px" is no number, not 12.
    if (ec != std::errc() || ptr != last) return std::nullopt;
    return result;
}

template <class Data>
std::optional<double> numberOf(const Data& data) {
    if (auto* d = std::get_if<double>(&data)) return *d;
    if (auto* b = std::get_if<bool>(&data)) return *b ? 1.0 : 0.0;
    if (auto* s = std::get_if<std::string>(&data)) return parseNumber(*s);
    return std::nullopt;
}

}  // namespace

// Besides the two exact words, text counts by its number: "0" is false, "2" is true. NaN and
// unreadable text give the fallback.
bool Value::asBool(bool fallback) const {
    if (auto* b = std::get_if<bool>(&data_)) return *b;
    if (auto* s = std::get_if<std::string>(&data_)) {
        if (*s == "true") return true;
        if (*s == "false") return false;
    }
    auto n = numberOf(data_);
    if (!n || std::isnan(*n)) return fallback;
    return *n != 0.0;
}

double Value::asDouble(double fallback) const {
    return numberOf(data_).value_or(fallback);
}

// The limits lie one beyond int's range because the cast drops the fraction: 2147483647.5 still
// reads as 2147483647, while 2147483648 gives the fallback. NaN fails the comparisons and gives it
// too.
int Value::asInt(int fallback) const {
    auto n = numberOf(data_);
    // Converting a double outside int's range is undefined, so those read as the fallback.
    if (!n || !(*n > static_cast<double>(std::numeric_limits<int>::min()) - 1.0) ||
        !(*n < static_cast<double>(std::numeric_limits<int>::max()) + 1.0)) {
        return fallback;
    }
    return static_cast<int>(*n);
}

std::string Value::asString(const std::string& fallback) const {
    if (auto* s = std::get_if<std::string>(&data_)) return *s;
    if (auto* b = std::get_if<bool>(&data_)) return *b ? "true" : "false";
    if (auto* d = std::get_if<double>(&data_)) {
        constexpr double kExactInteger = 9007199254740992.0;  // 2^53
        char buffer[32];
        // Whole numbers print without a fraction, so 3.0 becomes "3". The size limit also keeps
        // infinities and values too large for long long out of the cast.
        if (std::trunc(*d) == *d && std::fabs(*d) <= kExactInteger) {
            auto [ptr, ec] =
                std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(*d));
            return std::string(buffer, ptr);
        }
        char* end = writeNumber(buffer, buffer + sizeof buffer, *d);
        if (!end) return fallback;
        return std::string(buffer, end);
    }
    return fallback;
}

// The empty array is static, so the returned reference stays valid after a mismatch.
const ValueVector& Value::asArray() const {
    static const ValueVector empty;
    auto* v = std::get_if<ValueVector>(&data_);
    return v ? *v : empty;
}

const ValueMap& Value::asMap() const {
    static const ValueMap empty;
    auto* m = std::get_if<ValueMap>(&data_);
    return m ? *m : empty;
}

// A missing key, or a value that is no map, gives a shared null value, so lookups can be chained
// without checks; nothing is inserted.
const Value& Value::operator[](const std::string& key) const {
    static const Value null;
    auto* m = std::get_if<ValueMap>(&data_);
    if (!m) return null;
    auto it = m->find(key);
    return it == m->end() ? null : it->second;
}

}  // namespace bk
