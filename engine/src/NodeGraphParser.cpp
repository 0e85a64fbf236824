// Node-graph reader, first half: the JSON text to a checked description, every fault found
// before any node is made (NodeGraph.cpp makes the nodes).
#include "NodeGraphParser.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "bk/FileUtils.h"
#include "bk/NodeGraph.h"

namespace bk {

namespace nodegraph {
namespace {

using json = nlohmann::json;

// Compared exactly, including case, before the version or any node is looked at.
constexpr const char* kFormat = "bk.nodegraph";
constexpr int kVersion = 1;
// Each node level is an object inside a "children" array; values add a few levels more.
constexpr int kMaxJsonDepth = 2 * kMaxNodeGraphDepth + 8;
// 8 MiB for each file, tested before the text is scanned or parsed. Files reached through refs are
// measured one by one.
constexpr std::size_t kMaxTextBytes = 8u << 20;
// Coordinates, sizes, angles and times beyond this are typos, and would lose all precision as
// floats anyway.
constexpr double kMaxMagnitude = 1e7;

// Carries the first fault found out of any depth of the reader. readRef catches it to add where
// the ref stood, and describe turns it into an error text, so it does not leave this file.
struct Fault {
    std::string what;
};

// Being noreturn, it lets callers go on as if the check had passed, with no return value for the
// failing branch.
[[noreturn]] void fail(std::string what) {
    throw Fault{std::move(what)};
}

// Deepest nesting of arrays and objects, counted without parsing (the parser itself must never
// see a document deep enough to hurt).
int jsonDepth(const std::string& text) {
    // For [{"a": "]"}] the result is 2, since the bracket inside the string does not count. A
    // stray closing bracket can push depth below zero and hide later nesting, but the parser stops
    // at that same bracket.
    int depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the character after a backslash, so an escaped quote does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Counts the bracket just opened, so a lone [] has depth 1.
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// Built on first use and kept, so references and iterators into it stay valid. Names are matched
// with their case.
const std::map<std::string, Kind>& kindNames() {
    static const std::map<std::string, Kind> names = {
        {"node", Kind::Node},
        {"layer", Kind::Layer},
        {"colorLayer", Kind::ColorLayer},
        {"sprite", Kind::Sprite},
        {"scale9", Kind::Scale9},
        {"label", Kind::Label},
        {"menu", Kind::Menu},
        {"menuItem", Kind::MenuItem},
        {"button", Kind::Button},
        {"scrollView", Kind::ScrollView},
        {"particles", Kind::Particles},
        {"ref", Kind::Ref},
    };
    return names;
}

// "comment" is accepted and then ignored, which gives authors a place for notes in a format
// without comments.
const std::set<std::string>& commonKeys() {
    static const std::set<std::string> keys = {
        "type",         "id",       "comment", "position", "anchor", "scaleX",
        "scaleY",       "rotation", "visible", "opacity",  "color",  "cascadeOpacity",
        "cascadeColor", "tag",      "z",       "children"};
    return keys;
}

// Keys a kind takes besides the common ones.
const std::set<std::string>& kindKeys(Kind kind) {
    // Each kind needs an entry, even an empty one: at() would otherwise throw an exception that
    // describe does not catch. A new kind also needs a name in kindNames, a case in parseKind and
    // one in the builder.
    static const std::map<Kind, std::set<std::string>> keys = {
        {Kind::Node, {"contentSize"}},
        {Kind::Layer, {"contentSize"}},
        {Kind::ColorLayer, {"contentSize"}},
        {Kind::Sprite, {"file", "rect"}},
        {Kind::Scale9, {"file", "insets", "preferredSize"}},
        {Kind::Label, {"text", "font", "fontSize", "alignment", "width"}},
        {Kind::Menu, {"contentSize"}},
        {Kind::MenuItem, {"normal", "selected", "disabled", "enabled"}},
        {Kind::Button,
         {"background", "preferredSize", "title", "font", "fontSize", "titleColor", "enabled"}},
        {Kind::ScrollView, {"viewSize", "contentSize"}},
        {Kind::Particles, {"file"}},
        {Kind::Ref, {"file"}},
    };
    return keys.at(kind);
}

// --- values ------------------------------------------------------------------------------------

double number(const json& v, const std::string& what) {
    if (!v.is_number()) fail(what + " must be a number");
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > kMaxMagnitude) fail(what + " is out of range");
    return d;
}

// The bound itself passes. The message prints it with six decimals, so 0 reads 0.000000.
double numberAtLeast(const json& v, const std::string& what, double lowest) {
    const double d = number(v, what);
    if (d < lowest) fail(what + " must not be below " + std::to_string(lowest));
    return d;
}

// Judges the value and not its spelling: 3 and 3.0 pass, 3.5 does not. The range is tested before
// the cast, because converting a double that int cannot hold is undefined; lo and hi must
// therefore fit an int themselves.
int integer(const json& v, const std::string& what, double lo, double hi) {
    if (!v.is_number()) fail(what + " must be a whole number");
    const double d = v.get<double>();
    if (!std::isfinite(d) || d != std::floor(d)) fail(what + " must be a whole number");
    if (d < lo || d > hi) fail(what + " is out of range");
    return static_cast<int>(d);
}

bool boolean(const json& v, const std::string& what) {
    if (!v.is_boolean()) fail(what + " must be true or false");
    return v.get<bool>();
}

// An empty string passes; callers that need more, such as those for ids and timeline names, test
// for it themselves.
std::string text(const json& v, const std::string& what) {
    if (!v.is_string()) fail(what + " must be a string");
    return v.get<std::string>();
}

// Checks the form of the name only. Whether the file is there is looked at for refs alone, in
// readRef.
std::string contentName(const json& v, const std::string& what) {
    std::string name = text(v, what);
    if (!FileUtils::isSafeContentName(name))
        fail(what + " '" + name + "' is not a content file name");
    return name;
}

// The length has to match exactly, so extra values are an error too. out must have room for count
// values.
void numbers(const json& v, const std::string& what, std::size_t count, double* out) {
    if (!v.is_array() || v.size() != count)
        fail(what + " must be an array of " + std::to_string(count) + " numbers");
    for (std::size_t i = 0; i < count; ++i) out[i] = number(v[i], what);
}

Vec2 vec2(const json& v, const std::string& what) {
    double d[2];
    numbers(v, what, 2, d);
    return {static_cast<float>(d[0]), static_cast<float>(d[1])};
}

// Zero is allowed in either direction; only negative values fail.
Size size(const json& v, const std::string& what) {
    double d[2];
    numbers(v, what, 2, d);
    if (d[0] < 0 || d[1] < 0) fail(what + " must not be negative");
    return {static_cast<float>(d[0]), static_cast<float>(d[1])};
}

// integer has limited each part to 0..255, so the casts cannot cut anything off.
Color3B color(const json& v, const std::string& what) {
    if (!v.is_array() || v.size() != 3) fail(what + " must be [r, g, b] with 0..255");
    return {static_cast<uint8_t>(integer(v[0], what, 0, 255)),
            static_cast<uint8_t>(integer(v[1], what, 0, 255)),
            static_cast<uint8_t>(integer(v[2], what, 0, 255))};
}

// Null means the key is absent. A key whose value is a JSON null is present and fails the type
// check of whoever reads it. The pointer leads into the document and holds only while that does.
const json* get(const json& obj, const char* key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

const json& require(const json& obj, const char* key, const std::string& where) {
    const json* v = get(obj, key);
    if (!v) fail(where + " lacks \"" + key + "\"");
    return *v;
}

// --- timelines -----------------------------------------------------------------------------------

TimelineProperty propertyNamed(const std::string& name, const std::string& where) {
    static const std::map<std::string, TimelineProperty> names = {
        {"position", TimelineProperty::Position}, {"scale", TimelineProperty::Scale},
        {"rotation", TimelineProperty::Rotation}, {"opacity", TimelineProperty::Opacity},
        {"color", TimelineProperty::Color},       {"visible", TimelineProperty::Visible},
    };
    // Names are matched with their case, and an unknown one is a fault instead of a track that
    // does nothing.
    auto it = names.find(name);
    if (it == names.end()) fail(where + ": unknown property '" + name + "'");
    return it->second;
}

Easing easingNamed(const std::string& name, const std::string& where) {
    static const std::map<std::string, Easing> names = {
        {"linear", Easing::Linear},   {"instant", Easing::Instant},     {"easeIn", Easing::EaseIn},
        {"easeOut", Easing::EaseOut}, {"easeInOut", Easing::EaseInOut}, {"backIn", Easing::BackIn},
        {"backOut", Easing::BackOut},
    };
    auto it = names.find(name);
    if (it == names.end()) fail(where + ": unknown easing '" + name + "'");
    return it->second;
}

// Puts a value of any property into the same three floats, leaving unused ones at 0: a position
// [3, 4] becomes 3, 4, 0, a visible true becomes 1, 0, 0, and a colour fills all three.
void keyValue(const json& v, TimelineProperty property, const std::string& what, float out[3]) {
    double d[3] = {0, 0, 0};
    switch (property) {
        case TimelineProperty::Position:
            numbers(v, what, 2, d);
            break;
        case TimelineProperty::Scale:
            // A single number scales both ways alike, so 2 means the same as [2, 2].
            if (v.is_number()) {
                d[0] = d[1] = number(v, what);
            } else {
                numbers(v, what, 2, d);
            }
            break;
        case TimelineProperty::Rotation:
            d[0] = number(v, what);
            break;
        case TimelineProperty::Opacity:
            d[0] = integer(v, what, 0, 255);
            break;
        case TimelineProperty::Color: {
            const Color3B c = color(v, what);
            d[0] = c.r;
            d[1] = c.g;
            d[2] = c.b;
            break;
        }
        case TimelineProperty::Visible:
            d[0] = boolean(v, what) ? 1 : 0;
            break;
    }
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(d[i]);
}

// An unknown key is an error, so a misspelt one such as "duration " is reported instead of being
// silently dropped.
void onlyKeys(const json& obj, const std::set<std::string>& allowed, const std::string& where) {
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (!allowed.count(it.key())) fail(where + ": unknown property '" + it.key() + "'");
}

// ids must already hold every id of this file, so the node tree is parsed first. Ids inside
// referenced files are not among them, and a track cannot reach those nodes.
std::vector<TimelineDesc> parseTimelines(const json& list, const std::set<std::string>& ids) {
    if (!list.is_array()) fail("\"timelines\" must be an array");
    std::vector<TimelineDesc> out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const json& t = list[i];
        // Messages go by index until the name has been read, and by name from then on.
        std::string where = "timelines[" + std::to_string(i) + "]";
        if (!t.is_object()) fail(where + " must be an object");
        onlyKeys(t, {"name", "comment", "duration", "autoplay", "next", "tracks"}, where);
        TimelineDesc desc;
        desc.name = text(require(t, "name", where), where + " name");
        if (desc.name.empty()) fail(where + " has an empty name");
        where = "timeline '" + desc.name + "'";
        // Timelines refer to each other by name, so a second one of the same name would make
        // "next" ambiguous.
        for (const TimelineDesc& other : out)
            if (other.name == desc.name) fail("two timelines are named '" + desc.name + "'");
        desc.duration = numberAtLeast(require(t, "duration", where), where + " duration", 0);
        if (const json* a = get(t, "autoplay")) desc.autoplay = boolean(*a, where + " autoplay");
        if (const json* n = get(t, "next")) desc.next = text(*n, where + " next");
        // A timeline of length 0 is fine by itself, but a ring of such timelines could go round
        // without any time passing.
        if (!desc.next.empty() && desc.duration <= 0)
            fail(where + " has no duration and cannot chain to another");
        if (const json* tracks = get(t, "tracks")) {
            if (!tracks->is_array()) fail(where + " tracks must be an array");
            for (std::size_t k = 0; k < tracks->size(); ++k) {
                const json& tr = (*tracks)[k];
                const std::string at = where + " tracks[" + std::to_string(k) + "]";
                if (!tr.is_object()) fail(at + " must be an object");
                onlyKeys(tr, {"node", "property", "keys"}, at);
                TrackDesc track;
                track.node = text(require(tr, "node", at), at + " node");
                // The builder looks the node up with at() and relies on this check.
                if (!ids.count(track.node)) fail(at + ": no node has the id '" + track.node + "'");
                track.property =
                    propertyNamed(text(require(tr, "property", at), at + " property"), at);
                // Two such tracks would both set the same value. One node may still have several
                // tracks for different properties.
                for (const TrackDesc& other : desc.tracks)
                    if (other.node == track.node && other.property == track.property)
                        fail(at + " animates the same node and property as another track");
                const json& keys = require(tr, "keys", at);
                // So the builder can count on at least one key in each track.
                if (!keys.is_array() || keys.empty()) fail(at + " keys must be a non-empty array");
                for (std::size_t j = 0; j < keys.size(); ++j) {
                    const json& kj = keys[j];
                    const std::string kat = at + " keys[" + std::to_string(j) + "]";
                    if (!kj.is_object()) fail(kat + " must be an object");
                    onlyKeys(kj, {"time", "value", "easing", "rate"}, kat);
                    Keyframe key;
                    // Times may lie anywhere from 0 to the duration, both ends included.
                    key.time = numberAtLeast(require(kj, "time", kat), kat + " time", 0);
                    if (key.time > desc.duration) fail(kat + " lies after the end of the timeline");
                    // Equal times pass and only going back fails: 0, 0.5, 0.5, 1 is accepted, 0.5
                    // followed by 0.4 is not.
                    if (!track.keys.empty() && key.time < track.keys.back().time)
                        fail(kat + " is earlier than the key before it");
                    // The form of the value depends on the property, which is why that is read
                    // before the keys.
                    keyValue(require(kj, "value", kat), track.property, kat + " value", key.value);
                    // Without this key the easing stays as Keyframe sets it, and the same holds
                    // for rate.
                    if (const json* e = get(kj, "easing"))
                        key.easing = easingNamed(text(*e, kat + " easing"), kat);
                    if (const json* r = get(kj, "rate")) {
                        key.rate = static_cast<float>(number(*r, kat + " rate"));
                        // Tested after the conversion to float, so a positive number too small for
                        // a float, which becomes 0, fails as well.
                        if (!(key.rate > 0)) fail(kat + " rate must be above 0");
                    }
                    track.keys.push_back(key);
                }
                desc.tracks.push_back(std::move(track));
            }
        }
        out.push_back(std::move(desc));
    }
    // A second pass, because "next" may name a timeline further down the list. The search includes
    // the timeline itself, so one may chain to itself and repeat.
    int autoplays = 0;
    for (const TimelineDesc& t : out) {
        autoplays += t.autoplay ? 1 : 0;
        const bool known =
            t.next.empty() ||
            std::any_of(out.begin(), out.end(), [&](const auto& o) { return o.name == t.next; });
        if (!known)
            fail("timeline '" + t.name + "' chains to an unknown timeline '" + t.next + "'");
    }
    // The builder keeps a single autoplay name, and with two marked the later would win unnoticed.
    if (autoplays > 1) fail("more than one timeline is marked autoplay");
    return out;
}

// --- the reader
// ------------------------------------------------------------------------------------

class Parser {
public:
    // Only a reference is kept, so files must outlive the parser. One parser serves a whole read,
    // refs included, so that open_ and nodes_ cover all files together.
    explicit Parser(const FileUtils& files) : files_(files) {}

    // `key` identifies the file for cycle checks (its resolved path).
    std::shared_ptr<const GraphDesc> parseText(const std::string& source, const std::string& name,
                                               const std::string& key, int depth) {
        // The cheap tests come first: size, then depth, and only then the parser, which recurses
        // or allocates according to what the text holds.
        if (source.size() > kMaxTextBytes) fail("the file is too large");
        if (jsonDepth(source) > kMaxJsonDepth)
            fail("nodes are nested deeper than " + std::to_string(kMaxNodeGraphDepth));
        json doc;
        try {
            doc = json::parse(source);
        } catch (const json::exception& e) {
            // The library's messages start with a bracketed identifier; the text after "] " is the
            // part worth showing.
            std::string what = e.what();
            const std::size_t cut = what.find("] ");
            fail(cut == std::string::npos ? what : what.substr(cut + 2));
        }
        if (!doc.is_object()) fail("the document must be a JSON object");
        onlyKeys(doc, {"format", "version", "comment", "root", "timelines"}, "the document");
        const json* format = get(doc, "format");
        // is_string is tested before get, which would throw the library's own exception for
        // another type, and that is not a Fault.
        if (!format || !format->is_string() || format->get<std::string>() != kFormat)
            fail(std::string("\"format\" must be \"") + kFormat + "\"");
        // The wide range lets a whole number other than kVersion reach the clearer message about
        // unsupported versions.
        if (integer(require(doc, "version", "the document"), "\"version\"", 0, 1e6) != kVersion)
            fail("unsupported \"version\" (this reader knows " + std::to_string(kVersion) + ")");

        // Entered before the nodes are parsed, so that a file referring to itself is found. A
        // Fault skips the pop below, which does no harm because it ends the whole read.
        open_.push_back({key, name});
        auto desc = std::make_shared<GraphDesc>();
        desc->file = name;
        std::set<std::string> ids;
        const json& root = require(doc, "root", "the document");
        // No parent is passed, so a menuItem fails here already. depth is that of the ref for a
        // nested file, since its root takes the ref's place in the tree.
        desc->root = parseNode(root, "root", depth, nullptr, ids);
        // These are the kinds for which buildGraph can make a root.
        const Kind k = desc->root.kind;
        if (k != Kind::Node && k != Kind::Layer && k != Kind::ColorLayer)
            fail("the root must be a node, layer or colorLayer");
        // parseNode has filled ids by now, so tracks may name any node of this file.
        if (const json* t = get(doc, "timelines")) desc->timelines = parseTimelines(*t, ids);
        open_.pop_back();
        return desc;
    }

private:
    NodeDesc parseNode(const json& obj, const std::string& path, int depth, const NodeDesc* parent,
                       std::set<std::string>& ids) {
        // depth runs on through refs, so splitting a deep tree over several files does not get
        // round the limit.
        if (depth > kMaxNodeGraphDepth)
            fail("nodes are nested deeper than " + std::to_string(kMaxNodeGraphDepth));
        // Counts over all files, and a file referred to twice counts twice. Without that, ten
        // files that each refer twice to the next would grow to about a thousand copies. A ref and
        // the root it brings in count as two.
        if (++nodes_ > kMaxNodeGraphNodes)
            fail("more than " + std::to_string(kMaxNodeGraphNodes) + " nodes");
        if (!obj.is_object()) fail(path + " must be an object");
        NodeDesc desc;
        const std::string typeName = text(require(obj, "type", path), path + " type");
        auto kind = kindNames().find(typeName);
        if (kind == kindNames().end()) fail(path + ": unknown node type '" + typeName + "'");
        desc.kind = kind->second;
        // path stays the plain position, from which the children's paths are made, as in
        // root.children[2]; where adds the id and is used for messages only.
        std::string where = path;
        if (const json* id = get(obj, "id")) {
            desc.id = text(*id, path + " id");
            if (desc.id.empty()) fail(path + " has an empty id");
            // insert reports false when the id is there already, so looking up and entering are
            // one step.
            if (!ids.insert(desc.id).second) fail("two nodes have the id '" + desc.id + "'");
            where += " ('" + desc.id + "')";
        }
        // Has to wait for the kind, since the keys allowed depend on it. parseCommon relies on
        // this check, as it reads contentSize without asking whether the kind takes it.
        for (auto it = obj.begin(); it != obj.end(); ++it)
            if (!commonKeys().count(it.key()) && !kindKeys(desc.kind).count(it.key()))
                fail(where + ": a " + typeName + " has no property '" + it.key() + "'");
        const bool inMenu = parent && parent->kind == Kind::Menu;
        // Comparing the two truths catches both mistakes at once: a sprite inside a menu and a
        // menuItem inside a layer. A ref inside a menu fails too.
        if (inMenu != (desc.kind == Kind::MenuItem))
            fail(where + ": menu items go directly into menus, and only they");

        parseCommon(obj, where, desc);
        // For a ref this reads and checks the whole other file before returning.
        parseKind(obj, where, depth, desc);

        if (const json* children = get(obj, "children")) {
            if (!children->is_array()) fail(where + " children must be an array");
            // The children of that place come from the referenced file's root. Even an empty array
            // is refused.
            if (desc.kind == Kind::Ref) fail(where + ": a ref cannot have children");
            for (std::size_t i = 0; i < children->size(); ++i) {
                // desc is passed only so that the child can test its parent's kind; the pointer is
                // not kept after the call.
                desc.children.push_back(parseNode((*children)[i],
                                                  path + ".children[" + std::to_string(i) + "]",
                                                  depth + 1, &desc, ids));
            }
        }
        return desc;
    }

    // A key that is missing leaves its optional empty, and the builder then leaves that property
    // of the node untouched.
    static void parseCommon(const json& obj, const std::string& where, NodeDesc& desc) {
        if (const json* v = get(obj, "position")) desc.position = vec2(*v, where + " position");
        if (const json* v = get(obj, "anchor")) desc.anchor = vec2(*v, where + " anchor");
        if (const json* v = get(obj, "contentSize"))
            desc.contentSize = size(*v, where + " contentSize");
        // Zero and negative scales pass, so a file can mirror a node.
        if (const json* v = get(obj, "scaleX"))
            desc.scaleX = static_cast<float>(number(*v, where + " scaleX"));
        if (const json* v = get(obj, "scaleY"))
            desc.scaleY = static_cast<float>(number(*v, where + " scaleY"));
        if (const json* v = get(obj, "rotation"))
            desc.rotation = static_cast<float>(number(*v, where + " rotation"));
        if (const json* v = get(obj, "visible")) desc.visible = boolean(*v, where + " visible");
        if (const json* v = get(obj, "opacity"))
            desc.opacity = static_cast<uint8_t>(integer(*v, where + " opacity", 0, 255));
        if (const json* v = get(obj, "color")) desc.color = color(*v, where + " color");
        if (const json* v = get(obj, "cascadeOpacity"))
            desc.cascadeOpacity = boolean(*v, where + " cascadeOpacity");
        if (const json* v = get(obj, "cascadeColor"))
            desc.cascadeColor = boolean(*v, where + " cascadeColor");
        // The upper limit is the largest 32-bit int, which a double holds exactly.
        if (const json* v = get(obj, "tag"))
            desc.tag = integer(*v, where + " tag", -1, 2147483647.0);
        if (const json* v = get(obj, "z")) desc.z = integer(*v, where + " z", -1e6, 1e6);
    }

    void parseKind(const json& obj, const std::string& where, int depth, NodeDesc& desc) {
        // The empty cases have no values of their own; the contentSize they take was read by
        // parseCommon.
        switch (desc.kind) {
            case Kind::Node:
            case Kind::Layer:
            case Kind::ColorLayer:
            case Kind::Menu:
                break;
            case Kind::Sprite:
                desc.file = contentName(require(obj, "file", where), where + " file");
                if (const json* v = get(obj, "rect")) {
                    double d[4];
                    numbers(*v, where + " rect", 4, d);
                    // Only the size is checked. Whether the part lies inside the picture cannot be
                    // told here, as the picture is not opened.
                    if (d[2] < 0 || d[3] < 0) fail(where + " rect must not have a negative size");
                    desc.rect = Rect(static_cast<float>(d[0]), static_cast<float>(d[1]),
                                     static_cast<float>(d[2]), static_cast<float>(d[3]));
                }
                break;
            case Kind::Scale9:
                desc.file = contentName(require(obj, "file", where), where + " file");
                if (const json* v = get(obj, "insets")) {
                    double d[4];
                    numbers(*v, where + " insets", 4, d);
                    // The four values are distances from the edges, so none may be negative.
                    // makeScale9 takes them out of the Rect in the same order.
                    if (std::any_of(d, d + 4, [](double x) { return x < 0; }))
                        fail(where + " insets must not be negative");
                    desc.insets = Rect(static_cast<float>(d[0]), static_cast<float>(d[1]),
                                       static_cast<float>(d[2]), static_cast<float>(d[3]));
                }
                if (const json* v = get(obj, "preferredSize"))
                    desc.preferredSize = size(*v, where + " preferredSize");
                break;
            case Kind::Label:
                desc.text = text(require(obj, "text", where), where + " text");
                parseFont(obj, where, desc);
                // The numbers have to agree with alignmentOf, which turns 0 into left, 2 into
                // right and anything else into centre. Without the key the default of 1 stays.
                if (const json* v = get(obj, "alignment")) {
                    const std::string a = text(*v, where + " alignment");
                    if (a == "left")
                        desc.alignment = 0;
                    else if (a == "center")
                        desc.alignment = 1;
                    else if (a == "right")
                        desc.alignment = 2;
                    else
                        fail(where + " alignment must be left, center or right");
                }
                if (const json* v = get(obj, "width"))
                    desc.width = static_cast<float>(numberAtLeast(*v, where + " width", 0));
                break;
            case Kind::MenuItem:
                desc.file = contentName(require(obj, "normal", where), where + " normal");
                // A picture that is not given leaves an empty name, which goes to the menu item as
                // it is.
                if (const json* v = get(obj, "selected"))
                    desc.selectedFile = contentName(*v, where + " selected");
                if (const json* v = get(obj, "disabled"))
                    desc.disabledFile = contentName(*v, where + " disabled");
                if (const json* v = get(obj, "enabled"))
                    desc.enabled = boolean(*v, where + " enabled");
                break;
            case Kind::Button:
                desc.file = contentName(require(obj, "background", where), where + " background");
                if (const json* v = get(obj, "preferredSize"))
                    desc.preferredSize = size(*v, where + " preferredSize");
                // Only a button with a title makes use of font, fontSize and titleColor; without
                // one they are still checked here and then have no effect.
                if (const json* v = get(obj, "title")) desc.title = text(*v, where + " title");
                parseFont(obj, where, desc);
                if (const json* v = get(obj, "titleColor"))
                    desc.titleColor = color(*v, where + " titleColor");
                if (const json* v = get(obj, "enabled"))
                    desc.enabled = boolean(*v, where + " enabled");
                break;
            case Kind::ScrollView:
                // Required, because makeScrollView reads the optional without testing it.
                desc.viewSize = size(require(obj, "viewSize", where), where + " viewSize");
                break;
            case Kind::Particles:
                desc.file = contentName(require(obj, "file", where), where + " file");
                break;
            case Kind::Ref:
                desc.file = contentName(require(obj, "file", where), where + " file");
                // depth is passed on unchanged: the other file's root stands where the ref is, not
                // one level below.
                desc.ref = readRef(desc.file, where, depth);
                break;
        }
    }

    static void parseFont(const json& obj, const std::string& where, NodeDesc& desc) {
        if (const json* v = get(obj, "font")) {
            desc.font = text(*v, where + " font");
            // An empty font passes as if the key were missing, and the builder then makes a
            // LabelSystem instead of a LabelTTF.
            if (!desc.font.empty() && !FileUtils::isSafeContentName(desc.font))
                fail(where + " font '" + desc.font + "' is not a content file name");
        }
        if (const json* v = get(obj, "fontSize")) {
            desc.fontSize = static_cast<float>(number(*v, where + " fontSize"));
            // Accepts sizes above 0 up to and including 1000, tested on the float that will be
            // used, so a tiny value rounded to 0 is refused.
            if (!(desc.fontSize > 0) || desc.fontSize > 1000)
                fail(where + " fontSize is out of range");
        }
    }

    // Looks for a cycle and for too long a chain before reading, so neither costs another file
    // read, and then hands the text to parseText, which may come back here for further refs.
    std::shared_ptr<const GraphDesc> readRef(const std::string& file, const std::string& where,
                                             int depth) {
        const std::string at = where + ": ref '" + file + "': ";
        if (!files_.isFileExist(file)) fail(at + "file not found");
        // Resolved first, so that two names leading to the same path count as one file.
        const std::string path = files_.fullPathForFilename(file);
        // Only files still being read are compared. A file that is finished may be referred to
        // again, so two siblings can share one.
        const bool isOpen = std::any_of(open_.begin(), open_.end(),
                                        [&](const OpenFile& f) { return f.key == path; });
        if (isOpen) {
            std::string cycle;
            // Lists the chain from the outermost file, giving for instance a -> b -> a.
            for (const OpenFile& f : open_) cycle += f.name + " -> ";
            fail(at + "reference cycle " + cycle + file);
        }
        // open_ includes the outermost file, so with a limit of 3 the third file may be open but
        // must not refer to a fourth.
        if (static_cast<int>(open_.size()) >= kMaxNodeGraphRefChain)
            fail(at + "refs nested more than " + std::to_string(kMaxNodeGraphRefChain) +
                 " files deep");
        std::optional<std::string> source = files_.readText(file);
        if (!source) fail(at + "cannot be read");
        try {
            return parseText(*source, file, path, depth);
        } catch (const Fault& inner) {
            // Each level puts its own place in front, so the message leads from the outermost file
            // to the fault itself.
            fail(at + inner.what);
        }
    }

    // key is the path that is compared, name the one shown in messages.
    struct OpenFile {
        std::string key, name;
    };
    const FileUtils& files_;
    std::vector<OpenFile> open_;  // the files being read, outermost first
    // Not reset between files, which makes the limit one for the whole read.
    std::size_t nodes_ = 0;
};

}  // namespace

// Returns either a graph with an empty error or a null graph with the reason. Each call has its
// own Parser, so counts start afresh, and the root is at depth 1. Exceptions other than Fault,
// such as running out of memory, pass through to the caller.
Described describe(const FileUtils& files, const std::string& source, const std::string& name,
                   const std::string& key) {
    try {
        Parser parser(files);
        return {parser.parseText(source, name, key, 1), {}};
    } catch (const Fault& fault) {
        return {nullptr, fault.what};
    }
}

}  // namespace nodegraph
}  // namespace bk
