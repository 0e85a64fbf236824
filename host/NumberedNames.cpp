/*
 * Turns a number into a zero-padded file name and back; the reader takes a name only when the
 * writer would spell that number in exactly the same way.
 */
#include "NumberedNames.h"

#include <cstring>

namespace bk::host {

std::string NumberedNames::nameOf(long number) const {
    std::string digits = std::to_string(number);
    if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
    return std::string(prefix) + "-" + digits + suffix;
}

long NumberedNames::numberOf(const std::string& name) const {
    const std::size_t head = std::strlen(prefix) + 1, tail = std::strlen(suffix);
    if (name.size() < head + 6 + tail || name.compare(0, head - 1, prefix) != 0 ||
        name[head - 1] != '-' || name.compare(name.size() - tail, tail, suffix) != 0)
        return -1;
    const std::string digits = name.substr(head, name.size() - head - tail);
    if (digits.size() < 6 || digits.size() > 12) return -1;
    long number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        number = number * 10 + (c - '0');
    }
    // Writing the number back refuses needless padding: with the prefix run, run-0000012.txt reads
    // as 12, but nameOf() gives run-000012.txt, so the answer is -1.
    return nameOf(number) == name ? number : -1;
}

}  // namespace bk::host
