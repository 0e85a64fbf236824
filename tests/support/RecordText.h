#pragma once
// Run records as text, for the tests that change one and read its fields back.
#include <gtest/gtest.h>

#include <string>

namespace bk::testing {

// The record's text with the line starting `prefix` replaced by `with`.
inline std::string replacedLine(std::string text, const std::string& prefix,
                                const std::string& with) {
    const std::size_t at = text.find("\n" + prefix);
    EXPECT_NE(at, std::string::npos) << prefix;
    if (at == std::string::npos) return text;
    const std::size_t end = text.find('\n', at + 1);
    return text.replace(at + 1, end - at - 1, with);
}

// The value of the field `name` (the rest of its line), or empty.
inline std::string fieldOf(const std::string& text, const std::string& name) {
    const std::size_t at = text.find("\n" + name + " ");
    if (at == std::string::npos) return {};
    const std::size_t start = at + name.size() + 2;
    return text.substr(start, text.find('\n', start) - start);
}

}  // namespace bk::testing
