// The page's address (location.search) and the browser's language: any text gives a scene that
// exists and a known language, each ignored part says so in one short printable line, and a
// query value decodes as its escapes say.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "WebOptions.h"

namespace {

bool known(const std::string& name) {
    static const std::set<std::string> scenes{"main", "drimble", "pellix", "tundrel"};
    return scenes.count(name) > 0;
}

// Every byte of `text` written as %XX: it must decode back to `text`, whatever it holds.
std::string escaped(const std::string& text) {
    static const char* const digits = "0123456789aBcDeF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        out += '%';
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    // The first line is the browser's language, the rest the address.
    const std::size_t newline = input.find('\n');
    const std::string browser = newline == std::string::npos ? "" : input.substr(0, newline);
    const std::string query = newline == std::string::npos ? input : input.substr(newline + 1);

    const bk::web::WebOptions options = bk::web::webOptionsFrom(query, browser, known);
    if (!known(options.scene)) std::abort();
    if (options.language != "en" && options.language != "zh-Hans" && options.language != "zh-Hant")
        std::abort();
    for (const std::string& line : options.problems) {
        if (line.empty() || line.size() > 120) std::abort();
        for (const char c : line) {
            if (c < 0x20 || c >= 0x7f) std::abort();
        }
    }
    // No scene asked for: the default, whatever else the address holds.
    if (query.find("scene") == std::string::npos && query.find('%') == std::string::npos &&
        options.scene != "main")
        std::abort();
    if (bk::web::webOptionsFrom(query, browser, nullptr).scene != "main") std::abort();

    const std::string decoded = bk::web::decodeQueryValue(input);
    if (decoded.size() > input.size()) std::abort();
    if (bk::web::decodeQueryValue(escaped(input)) != input) std::abort();
    return 0;
}
