#pragma once
// Property lists: the XML plist subset the content uses, read into a bk::Value.
//
//     bk::Value particles = bk::readPlistFile(files, "coinBurst.plist");
//     if (particles.isNull()) return;            // already logged
//     float rate = particles["emissionRate"].asFloat();
//
// Read: <plist> holding one element; <dict> (<key> then a value, a later duplicate key wins),
// <array>, <string>, <integer>, <real>, <true/>, <false/>; <date> and <data> read as their text.
// Unknown elements are skipped with a log line. Anything else wrong (missing file, not XML,
// another root, a key without a value, a bad number, nesting deeper than kMaxPlistDepth) gives
// one log line naming the file and the fault, and a null Value: never a partial document.
#include <string>

#include "bk/Value.h"

namespace bk {

class FileUtils;

constexpr int kMaxPlistDepth = 256;

// `nameForLog` names the document in log lines.
Value parsePlist(const std::string& text, const std::string& nameForLog);

// Finds `name` through the search paths and parses it.
Value readPlistFile(const FileUtils& files, const std::string& name);

// An XML plist of the value. Whole numbers up to 2^53 become <integer>, other numbers <real>;
// a null (which plists cannot hold) is written as an empty <string/>.
std::string writePlist(const Value& value);

}  // namespace bk
