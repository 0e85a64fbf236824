/*
 * Converts between property list XML and Value trees. parsePlist lets pugixml build a document,
 * then Reader walks it recursively, checks its structure and makes the values. A fault yields a
 * null Value and a log line with the position where it is known, while unknown elements inside
 * containers are skipped with a warning. readPlistFile finds and loads a file, then takes the same
 * path. writePlist walks a Value tree the other way and returns the XML text.
 */
#include "bk/Plist.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <pugixml.hpp>
#include <vector>

#include "bk/FileUtils.h"
#include "bk/Log.h"
#include "bk/NumberText.h"

namespace bk {

namespace {

// An empty string counts as blank, and the scan ends at the first NUL.
bool isBlank(const char* s) {
    for (; *s; ++s) {
        if (*s != ' ' && *s != '\t' && *s != '\n' && *s != '\r') return false;
    }
    return true;
}

// Used for numbers, dates and data, where blanks around the content mean nothing. The text of a
// string element is kept untrimmed.
std::string trimmed(const std::string& s) {
    const char* blanks = " \t\n\r";
    const size_t begin = s.find_first_not_of(blanks);
    if (begin == std::string::npos) return {};
    return s.substr(begin, s.find_last_not_of(blanks) - begin + 1);
}

bool isText(const pugi::xml_node& node) {
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

bool isValueElement(const char* name) {
    static const char* const kNames[] = {"dict", "array", "string", "integer", "real",
                                         "true", "false", "date",   "data"};
    return std::any_of(std::begin(kNames), std::end(kNames),
                       [&](const char* known) { return std::strcmp(known, name) == 0; });
}

// Builds the whole document or records the first fault; the caller throws the result away
// on a fault, so nothing half built escapes.
class Reader {
public:
    struct Fault {
        ptrdiff_t offset;
        std::string what;
    };

    // Holds the first fault only. It is set whenever readRoot returns false, which lets parsePlist
    // read it without a check.
    std::optional<Fault> fault;
    std::vector<std::string> warnings;

    bool readRoot(const pugi::xml_document& doc, Value& out) {
        pugi::xml_node root;
        for (pugi::xml_node child : doc.children()) {
            if (child.type() == pugi::node_element) {
                if (root) return fail(child, "more than one root element");
                root = child;
            } else if (isText(child) && !isBlank(child.value())) {
                return fail(child, "text outside the root element");
            }
        }
        if (!root) return fail(doc, "no root element");
        if (std::strcmp(root.name(), "plist") != 0) {
            return fail(root, "root element is <" + std::string(root.name()) + ">, not <plist>");
        }
        pugi::xml_node top;
        for (pugi::xml_node child : root.children()) {
            if (isText(child)) {
                if (!isBlank(child.value())) return fail(child, "text directly inside <plist>");
            } else if (child.type() == pugi::node_element) {
                if (top) return fail(child, "<plist> holds more than one element");
                top = child;
            }
        }
        if (!top) return fail(root, "<plist> is empty");
        // At the top level an unknown element is a fault, since there is no other value to return.
        // Inside a dict or array it is merely skipped.
        if (!isValueElement(top.name())) {
            return fail(top, "<" + std::string(top.name()) + "> is not a plist value");
        }
        return readValue(top, 1, out);
    }

private:
    // Keeps the first fault and ignores later ones. It returns false in every case, so callers can
    // record a fault and leave in one statement.
    bool fail(const pugi::xml_node& node, std::string what) {
        if (!fault) fault = Fault{node.offset_debug(), std::move(what)};
        return false;
    }

    void warnUnknown(const pugi::xml_node& node, const char* where) {
        warnings.push_back("skipped unknown element <" + std::string(node.name()) + "> in <" +
                           where + ">");
    }

    // Joins the pieces, because CDATA sections split text into several nodes: plain "a" followed
    // by a CDATA "b" gives "ab". A nested element is a fault; other node kinds are ignored.
    bool textOf(const pugi::xml_node& node, std::string& out) {
        out.clear();
        for (pugi::xml_node child : node.children()) {
            if (isText(child)) {
                out += child.value();
            } else if (child.type() == pugi::node_element) {
                return fail(child, "element <" + std::string(child.name()) + "> inside <" +
                                       node.name() + ">");
            }
        }
        return true;
    }

    bool readValue(const pugi::xml_node& node, int depth, Value& out) {
        // Limits the recursion through readDict and readArray, so a deeply nested file gives a
        // fault and does not exhaust the stack. The top value counts as level 1.
        if (depth > kMaxPlistDepth) {
            return fail(node, "nested deeper than " + std::to_string(kMaxPlistDepth) + " levels");
        }
        const std::string name = node.name();
        if (name == "dict") return readDict(node, depth, out);
        if (name == "array") return readArray(node, depth, out);
        if (name == "true" || name == "false") {
            out = Value(name == "true");
            return true;
        }
        std::string text;
        if (!textOf(node, text)) return false;
        if (name == "string") {
            out = Value(std::move(text));
        } else if (name == "date" || name == "data") {
            // Both stay as text; dates are not parsed and data is not decoded.
            out = Value(trimmed(text));
        } else if (name == "integer") {
            return readInteger(node, trimmed(text), out);
        } else if (name == "real") {
            return readReal(node, trimmed(text), out);
        } else {
            return fail(node, "<" + name + "> is not a plist value");
        }
        return true;
    }

    bool readInteger(const pugi::xml_node& node, const std::string& text, Value& out) {
        const char* first = text.data();
        const char* last = first + text.size();
        // from_chars does not accept a leading plus, so it is stepped over here.
        if (first != last && *first == '+') ++first;
        long long n = 0;
        auto [ptr, ec] = std::from_chars(first, last, n);
        // Parsing stops at the first character that does not fit, so "12px" leaves ptr short of
        // the end and is refused. A number too large for long long is reported through ec.
        if (text.empty() || ec != std::errc() || ptr != last) {
            return fail(node, "bad <integer> \"" + text + "\"");
        }
        // Numbers are held as double, which is exact for integers up to 2^53 in size.
        out = Value(static_cast<double>(n));
        return true;
    }

    bool readReal(const pugi::xml_node& node, const std::string& text, Value& out) {
        const char* first = text.data();
        const char* last = first + text.size();
        if (first != last && *first == '+') ++first;
        double d = 0.0;
        auto [ptr, ec] = readNumber(first, last, d);
        if (text.empty() || ec != std::errc() || ptr != last) {
            return fail(node, "bad <real> \"" + text + "\"");
        }
        out = Value(d);
        return true;
    }

    // Reads keys and values in turn, with key holding the name that still waits for its value. The
    // map reaches out only after the whole element was read without a fault.
    bool readDict(const pugi::xml_node& node, int depth, Value& out) {
        ValueMap map;
        std::optional<std::string> key;
        pugi::xml_node keyNode;
        for (pugi::xml_node child : node.children()) {
            if (isText(child)) {
                if (!isBlank(child.value())) return fail(child, "text between entries of <dict>");
                continue;
            }
            if (child.type() != pugi::node_element) continue;
            if (std::strcmp(child.name(), "key") == 0) {
                // Two keys in a row: the fault points at the first one, which is the one lacking a
                // value.
                if (key) return fail(keyNode, "key \"" + *key + "\" has no value");
                std::string text;
                if (!textOf(child, text)) return false;
                key = std::move(text);
                keyNode = child;
                continue;
            }
            if (!key) {
                return fail(child, "<" + std::string(child.name()) + "> in <dict> without a <key>");
            }
            if (isValueElement(child.name())) {
                Value value;
                if (!readValue(child, depth + 1, value)) return false;
                // When a key occurs twice, the later value wins.
                map.insert_or_assign(std::move(*key), std::move(value));
            } else {
                warnUnknown(child, "dict");
            }
            // An unknown element uses up its key too, so the entry disappears as a whole. The
            // reset is also needed after a normal entry, because moving the string out leaves the
            // optional engaged.
            key.reset();
        }
        // Catches a key at the very end, which no following element could reveal.
        if (key) return fail(keyNode, "key \"" + *key + "\" has no value");
        out = Value(std::move(map));
        return true;
    }

    bool readArray(const pugi::xml_node& node, int depth, Value& out) {
        ValueVector items;
        for (pugi::xml_node child : node.children()) {
            if (isText(child)) {
                if (!isBlank(child.value())) return fail(child, "text between items of <array>");
                continue;
            }
            if (child.type() != pugi::node_element) continue;
            // A key here suggests a dict written as an array, so it is a fault and not a skipped
            // element.
            if (std::strcmp(child.name(), "key") == 0) return fail(child, "<key> inside <array>");
            if (!isValueElement(child.name())) {
                warnUnknown(child, "array");
                // A skipped element leaves no gap: the items after it move down by one index.
                continue;
            }
            Value value;
            if (!readValue(child, depth + 1, value)) return false;
            items.push_back(std::move(value));
        }
        out = Value(std::move(items));
        return true;
    }
};

int lineAt(const std::string& text, ptrdiff_t offset) {
    if (offset < 0) return 0;
    const auto end =
        text.begin() + std::min<ptrdiff_t>(offset, static_cast<ptrdiff_t>(text.size()));
    return 1 + static_cast<int>(std::count(text.begin(), end, '\n'));
}

void logFault(const std::string& name, const std::string& text, ptrdiff_t offset,
              const std::string& what) {
    const int line = lineAt(text, offset);
    if (line > 0) {
        log("plist: \"%s\" line %d: %s", name.c_str(), line, what.c_str());
    } else {
        log("plist: \"%s\": %s", name.c_str(), what.c_str());
    }
}

// Escapes what XML text cannot hold as it is; control characters go as character references
// so they read back the same (a NUL cannot be held and is dropped).
void appendEscaped(std::string& out, const std::string& text) {
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\t':
            case '\n':
                out += c;
                break;
            case '\0':
                break;
            default:
                // The cast matters where char is signed: bytes of multi-byte UTF-8 characters
                // would be negative and wrongly count as control characters. A carriage return
                // does belong here, as XML parsers turn a raw one into a newline.
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "&#" + std::to_string(static_cast<int>(c)) + ";";
                } else {
                    out += c;
                }
        }
    }
}

// Appends one value with its line break, calling itself for items with indent raised by one. The
// padding for the opening tag is added once before the switch, so container cases add it again
// only for keys and closing tags.
void writeValue(std::string& out, const Value& value, int indent) {
    const std::string pad(static_cast<size_t>(indent), '\t');
    out += pad;
    switch (value.type()) {
        // The format has no null, so it is written as an empty string and reads back as text.
        case Value::Type::Null:
            out += "<string/>\n";
            break;
        case Value::Type::Boolean:
            out += value.asBool() ? "<true/>\n" : "<false/>\n";
            break;
        case Value::Type::Number: {
            const double d = value.asDouble();
            constexpr double kExactInteger = 9007199254740992.0;  // 2^53
            // Numbers without a fraction go out as integers, so 3.0 is written as an integer and
            // 2.5 as a real. Above 2^53 a double no longer holds every integer, so such values are
            // written as reals; so are NaN and infinities, which fail one of the two tests.
            const bool whole = std::trunc(d) == d && std::fabs(d) <= kExactInteger;
            out += whole ? "<integer>" : "<real>";
            out += value.asString();
            out += whole ? "</integer>\n" : "</real>\n";
            break;
        }
        case Value::Type::Text:
            out += "<string>";
            appendEscaped(out, value.asString());
            out += "</string>\n";
            break;
        case Value::Type::Array:
            if (value.asArray().empty()) {
                out += "<array/>\n";
                break;
            }
            out += "<array>\n";
            for (const Value& item : value.asArray()) writeValue(out, item, indent + 1);
            out += pad + "</array>\n";
            break;
        case Value::Type::Dictionary:
            if (value.asMap().empty()) {
                out += "<dict/>\n";
                break;
            }
            out += "<dict>\n";
            for (const auto& [key, item] : value.asMap()) {
                out += pad + "\t<key>";
                appendEscaped(out, key);
                out += "</key>\n";
                writeValue(out, item, indent + 1);
            }
            out += pad + "</dict>\n";
            break;
    }
}

}  // namespace

Value parsePlist(const std::string& text, const std::string& nameForLog) {
    // isBlank stops at the first NUL, so it would call a file that starts with one empty. The
    // second test sends such a file on to the XML parser.
    if (isBlank(text.c_str()) && text.find('\0') == std::string::npos) {
        log("plist: \"%s\": the file is empty", nameForLog.c_str());
        return {};
    }
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed =
        doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata);
    if (!parsed) {
        logFault(nameForLog, text, parsed.offset,
                 std::string("not well-formed XML (") + parsed.description() + ")");
        return {};
    }
    Reader reader;
    Value result;
    if (!reader.readRoot(doc, result)) {
        logFault(nameForLog, text, reader.fault->offset, reader.fault->what);
        return {};
    }
    // Warnings are logged only for a document that was accepted; after a fault the log carries the
    // fault alone.
    for (const std::string& warning : reader.warnings) {
        log("plist: \"%s\": %s", nameForLog.c_str(), warning.c_str());
    }
    return result;
}

// Returns a null Value if the file is missing, cannot be read or does not parse. The name is
// resolved first, so parse messages show the full path of the file that was read.
Value readPlistFile(const FileUtils& files, const std::string& name) {
    if (!files.isFileExist(name)) {
        log("plist: \"%s\": file not found", name.c_str());
        return {};
    }
    const std::string path = files.fullPathForFilename(name);
    std::optional<std::string> text = files.readText(path);
    if (!text) return {};
    return parsePlist(*text, path);
}

// The result always holds one value inside the plist element, which is the shape readRoot expects.
std::string writePlist(const Value& value) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    writeValue(out, value, 0);
    out += "</plist>\n";
    return out;
}

}  // namespace bk
