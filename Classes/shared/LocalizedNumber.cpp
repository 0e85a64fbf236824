/*
 * Fills a number into a translated text by plain replacement, never through printf.
 * localizedNumber compares the conversions printfConversions finds in the translation and in the
 * key, then hands the matching translation, or else the key, to withNumber.
 */
#include "LocalizedNumber.h"

#include <cstring>
#include <set>

#include "ZefHelper.h"
#include "bk/Log.h"

namespace game {

namespace {
const char* const kFlags = "-+ #0'";
const char* const kLengths = "hlLqjzt";

// The end of the conversion that starts at `at` (a '%'), one past its type character, or
// text.size() when the text ends inside it.
std::size_t conversionEnd(const std::string& text, std::size_t at) {
    // For "%-5.2f" the steps pass the flag "-", the width 5, then ".2", and the type "f" ends it.
    std::size_t i = at + 1;
    auto skip = [&](auto accept) {
        while (i < text.size() && accept(text[i])) ++i;
    };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    skip([&](char c) { return isDigit(c) || c == '$'; });  // position argument
    // strchr also finds the closing null of kFlags, so a null character in the text has to be
    // ruled out first.
    skip([](char c) { return c != '\0' && std::strchr(kFlags, c) != nullptr; });
    skip([&](char c) { return isDigit(c) || c == '*'; });
    if (i < text.size() && text[i] == '.') {
        ++i;
        skip([&](char c) { return isDigit(c) || c == '*'; });
    }
    skip([](char c) { return c != '\0' && std::strchr(kLengths, c) != nullptr; });
    return i < text.size() ? i + 1 : text.size();
}
}  // namespace

std::vector<std::string> printfConversions(const std::string& text) {
    std::vector<std::string> found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (i + 1 < text.size() && text[i + 1] == '%') {
            ++i;
            continue;
        }
        const std::size_t end = conversionEnd(text, i);
        found.push_back(text.substr(i, end - i));
        // The loop's own ++i then lands on the first character after the conversion.
        i = end - 1;
    }
    return found;
}

std::string withNumber(const std::string& pattern, int number) {
    // From here on, a "%" not followed by another "%" must be the one "%d", so two characters can
    // be skipped each time. "%d of 100%%" with 7 gives "7 of 100%".
    if (printfConversions(pattern) != std::vector<std::string>{"%d"}) return pattern;
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            if (pattern[i + 1] == '%') {
                out += '%';
            } else {
                out += std::to_string(number);
            }
            ++i;
            continue;
        }
        out += pattern[i];
    }
    return out;
}

std::string localizedNumber(const std::string& key, int number) {
    const std::string text = ZefHelper::getInstance()->localizedString(key);
    // For the key "BEST %d", a translation holding "%s" or no conversion fails here, and with 7
    // the text shown is "BEST 7".
    if (printfConversions(text) == printfConversions(key)) return withNumber(text, number);
    static std::set<std::string> reported;
    if (reported.insert(key).second)
        bk::log(
            "Strings.plist: the text for \"%s\" does not take its number as the key does; "
            "the key is shown",
            key.c_str());
    return withNumber(key, number);
}

}  // namespace game
