/*
 * Turns the argument list into a HostOptions or a one-line error. Each argument is split at its
 * first '=', its name is looked up in optionTable(), and the handler found there checks the value
 * and stores it in the options being built. The first error ends the parse and the half-filled
 * options are dropped. Rules that span several options wait until the loop is done, because
 * options may come in any order.
 */
#include "CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <functional>
#include <map>

#include "SceneRegistry.h"
#include "shared/GameFonts.h"

namespace bk::host {
namespace {

// Whole-text integer parse: no sign other than a leading '-', no spaces, no trailing text.
template <typename Int>
std::optional<Int> parseInteger(const std::string& text) {
    Int value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // ptr must reach the end, so "12x" fails. A number too large for Int also fails instead of
    // wrapping, which lets callers use the type itself as a range check.
    if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
    return value;
}

bool isOneOf(const std::string& value, std::initializer_list<const char*> choices) {
    for (const char* choice : choices) {
        if (value == choice) return true;
    }
    return false;
}

// Control characters shown as '?', so an argument holding a line break still gives one line.
std::string quoted(const std::string& text) {
    std::string out = "'";
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would count as negative,
    // fall below 0x20 and turn into '?'.
    for (const char c : text) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    return out + "'";
}

// Each handler checks and stores one option's value; it returns an error text or "".
using Handler = std::function<std::string(HostOptions&, const std::string&)>;

// takesValue decides whether the parser looks for a value at all; the handler of an option without
// one is called with an empty string.
struct OptionInfo {
    bool takesValue;
    Handler handle;
};

std::string setScene(HostOptions& o, const std::string& v) {
    const std::vector<std::string> names = knownSceneNames();
    // The demo scene is accepted apart from the registry's names, which is why the error text adds
    // it by hand at the end of the list.
    if (v != kDemoSceneName && std::find(names.begin(), names.end(), v) == names.end()) {
        std::string choices;
        for (const std::string& name : names) choices += name + ", ";
        return "--scene: unknown scene " + quoted(v) + " (" + choices + "or " + kDemoSceneName +
               ")";
    }
    o.scene = v;
    return {};
}

// "first scene: main (default), drimble, pellix, tundrel;" from the registry.
std::string sceneChoices() {
    std::string line = "  --scene NAME       first scene:";
    const std::vector<std::string> names = knownSceneNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The default mark goes to whichever name the registry lists first, while the default
        // itself is set in HostOptions::scene. The two agree only as long as that scene stays
        // first.
        line += " " + names[i] + (i == 0 ? " (default)" : "") + (i + 1 < names.size() ? "," : ";");
    }
    return line + "\n                     " + kDemoSceneName + " runs the engine demonstration\n";
}

std::string setFrames(HostOptions& o, const std::string& v) {
    auto n = parseInteger<long>(v);
    // Zero is refused because it is kUnlimitedFrames, the value that stands for no limit given.
    if (!n || *n <= 0) return "--frames: " + quoted(v) + " is not a positive whole number";
    o.frames = *n;
    return {};
}

std::string setLanguage(HostOptions& o, const std::string& v) {
    if (!isOneOf(v, {"en", "zh-Hans", "zh-Hant"})) {
        return "--lang: unknown language " + quoted(v) + " (en, zh-Hans or zh-Hant)";
    }
    o.language = v;
    return {};
}

std::string setPlatform(HostOptions& o, const std::string& v) {
    if (!isOneOf(v, {"linux", "android", "ios"})) {
        return "--platform: unknown platform " + quoted(v) + " (linux, android or ios)";
    }
    o.platform = v;
    return {};
}

std::string setSeed(HostOptions& o, const std::string& v) {
    auto n = parseInteger<std::uint32_t>(v);
    // The upper bound comes from uint32_t: 4294967296 does not fit, so parseInteger returns
    // nothing.
    if (!n || v[0] == '-') {
        return "--seed: " + quoted(v) + " is not a whole number from 0 to 4294967295";
    }
    o.seed = *n;
    return {};
}

std::string setShot(HostOptions& o, const std::string& v) {
    // The first colon splits, so the file name may hold more of them: "10:a:b.png" is frame 10 and
    // file "a:b.png".
    const auto colon = v.find(':');
    if (colon == std::string::npos || colon + 1 == v.size()) {
        return "--shot: " + quoted(v) + " is not FRAME:FILE";
    }
    auto frame = parseInteger<long>(v.substr(0, colon));
    // kLastFrame is -1 and also the lowest number allowed, so -1 passes and -2 is refused.
    if (!frame || *frame < ShotRequest::kLastFrame) {
        return "--shot: frame " + quoted(v.substr(0, colon)) + " is not a frame number or -1";
    }
    o.shots.push_back({*frame, v.substr(colon + 1)});
    return {};
}

std::string setSize(HostOptions& o, const std::string& v) {
    const auto x = v.find('x');
    const std::string bad = "--size: " + quoted(v) + " is not WIDTHxHEIGHT with sides 1..8192";
    if (x == std::string::npos) return bad;
    // Both halves must be whole integers, so "640x960x2" fails on its second half, "960x2". A
    // missing side fails too, as empty text is no integer.
    auto w = parseInteger<int>(v.substr(0, x));
    auto h = parseInteger<int>(v.substr(x + 1));
    if (!w || !h || *w < 1 || *h < 1 || *w > HostOptions::kMaxSize || *h > HostOptions::kMaxSize) {
        return bad;
    }
    o.width = *w;
    o.height = *h;
    // Set even when the size equals the default, so that a size asked for can be told from one
    // left alone.
    o.sizeGiven = true;
    return {};
}

// Makes the handler for a text option from a pointer to the field it fills. Only the pointer to
// name is captured, so name must live as long as the handler; the table passes string literals.
Handler setText(std::string HostOptions::*field, const char* name) {
    return [field, name](HostOptions& o, const std::string& v) -> std::string {
        // An empty field means the option was not given, so "--verify=" would otherwise be
        // silently ignored.
        if (v.empty()) return std::string(name) + ": the file name is empty";
        o.*field = v;
        return {};
    };
}

// Built once, on the first call. Keys include the dashes and must match in full. --help has no
// entry because parseCommandLine looks for it before using the table.
const std::map<std::string, OptionInfo>& optionTable() {
    static const std::map<std::string, OptionInfo> table = {
        {"--scene", {true, setScene}},
        {"--headless",
         {false,
          [](HostOptions& o, const std::string&) {
              o.headless = true;
              return std::string();
          }}},
        {"--frames", {true, setFrames}},
        {"--autoplay",
         {false,
          [](HostOptions& o, const std::string&) {
              o.autoplay = true;
              return std::string();
          }}},
        {"--data", {true, setText(&HostOptions::dataDir, "--data")}},
        {"--lang", {true, setLanguage}},
        {"--platform", {true, setPlatform}},
        {"--seed", {true, setSeed}},
        {"--input", {true, setText(&HostOptions::inputFile, "--input")}},
        {"--record", {true, setText(&HostOptions::recordFile, "--record")}},
        {"--shot", {true, setShot}},
        {"--messages", {true, setText(&HostOptions::messagesFile, "--messages")}},
        {"--log", {true, setText(&HostOptions::logFile, "--log")}},
        {"--size", {true, setSize}},
        {"--verify", {true, setText(&HostOptions::verifyFile, "--verify")}},
        {"--colour-marks",
         {false,
          [](HostOptions& o, const std::string&) {
              o.colourMarks = true;
              return std::string();
          }}},
    };
    return table;
}

bool isHelp(const std::string& arg) {
    return arg == "--help" || arg == "-h";
}

}  // namespace

std::string languageFromLocale(const char* langEnv) {
    return game::languageFromTag(langEnv ? langEnv : "");
}

std::string defaultDataDir(const char* xdgDataHome, const char* home) {
    // A relative XDG_DATA_HOME is invalid and must be ignored.
    if (xdgDataHome && xdgDataHome[0] == '/') return std::string(xdgDataHome) + "/brakkel";
    // An empty HOME is skipped, as it would put the folder under the file system's root.
    if (home && home[0] != '\0') return std::string(home) + "/.local/share/brakkel";
    return "brakkel-data";
}

CommandLineResult parseCommandLine(const std::vector<std::string>& args, const char* langEnv) {
    HostOptions options;
    // Set before the options are read, so that --lang overrides it.
    options.language = languageFromLocale(langEnv);
    // Help is looked for in a pass of its own, so it wins wherever it stands, even after a faulty
    // option or where a value is expected.
    for (const auto& arg : args) {
        if (isHelp(arg)) {
            options.help = true;
            return {options, {}};
        }
    }

    bool framesGiven = false;
    std::string otherThanVerify;  // the first option given beside --verify
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const auto eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        const auto desc = optionTable().find(name);
        if (arg.rfind("--", 0) != 0 || desc == optionTable().end()) {
            // A lone "-" is reported as an unexpected argument, "-x" as an unknown option.
            const bool looksLikeOption = arg.size() > 1 && arg[0] == '-';
            return {std::nullopt, (looksLikeOption ? "unknown option " : "unexpected argument ") +
                                      quoted(arg) + " (see --help)"};
        }
        std::string value;
        if (!desc->second.takesValue) {
            if (eq != std::string::npos) return {std::nullopt, name + " takes no value"};
        } else if (eq != std::string::npos) {
            // The value is all that follows the first '=': "--data=a=b" gives "a=b". It may be
            // empty here; the handler decides whether that is allowed.
            value = arg.substr(eq + 1);
        } else if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
            // Moving i on keeps the value from being read as an option in the next pass. Only a
            // leading "--" is barred, so "--shot -1:end.png" works.
            value = args[++i];
        } else {
            return {std::nullopt, name + " needs a value"};
        }
        std::string error = desc->second.handle(options, value);
        if (!error.empty()) return {std::nullopt, error};
        framesGiven = framesGiven || name == "--frames";
        if (name != "--verify" && otherThanVerify.empty()) otherThanVerify = name;
    }
    // Checked after the loop, so it holds whichever option came first. Repeating --verify is
    // allowed, since its own name is never kept in otherThanVerify.
    if (!options.verifyFile.empty() && !otherThanVerify.empty())
        return {std::nullopt, "--verify replays a record on its own; " + otherThanVerify +
                                  " does not go with it"};
    // Must follow the loop: "--headless --frames 10" and "--frames 10 --headless" both keep 10,
    // and only a headless run without --frames gets 600.
    if (options.headless && !framesGiven) options.frames = HostOptions::kDefaultHeadlessFrames;
    return {options, {}};
}

CommandLineResult parseCommandLine(int argc, const char* const* argv) {
    std::vector<std::string> args;
    // A null entry becomes an empty argument, which is then reported as unexpected.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    return parseCommandLine(args, std::getenv("LANG"));
}

// The scene names come from the registry, but the option lines are written out here, separately
// from optionTable(), so a new option needs an entry in both.
std::string usageText() {
    return "usage: brakkel [options]\n"
           "\n" +
           sceneChoices() +
           "  --headless         no window and no audio device; draw offscreen\n"
           "  --frames N         stop after N frames (with --headless: default 600)\n"
           "  --autoplay         a bot plays the scene; the player's first touch takes over\n"
           "  --data DIR         the writable folder (settings.json, share.jpg);\n"
           "                     default $XDG_DATA_HOME/brakkel\n"
           "  --lang CODE        device language: en, zh-Hans or zh-Hant (default from LANG)\n"
           "  --platform NAME    target platform the game sees: linux (default), android, ios\n"
           "  --seed N           seed in place of the current time (0..4294967295)\n"
           "  --input FILE       play a touch script\n"
           "  --record FILE      write this run's touches as a touch script\n"
           "  --shot FRAME:FILE  write the picture of frame FRAME as PNG\n"
           "                     (repeatable; FRAME -1 is the last)\n"
           "  --messages FILE    append every platform message as a JSON line\n"
           "  --log FILE         write the debug log there, - for standard error\n"
           "                     (default: brakkel.log in the data folder)\n"
           "  --size WxH         window or offscreen size in pixels (default 640x960)\n"
           "  --verify FILE      replay a run record headless and check its score; exit 0\n"
           "                     when it matches, 1 when not, 2 for a record not replayed\n"
           "  --colour-marks     mark the one-dot scene's dots with shapes too, this run\n"
           "                     only (the stored setting stays as it is)\n"
           "  --help             show this text\n"
           "\n"
           "Values may also be given as --option=value.\n"
           "\n"
           "In the window: the mouse is the finger; Left and Right hold the two halves;\n"
           "Escape or P pauses and resumes; F11 or Alt+Enter toggles fullscreen; M mutes and\n"
           "unmutes all sound until the game closes (the game's own sound settings stay);\n"
           "F3 shows frames per second, the frame's milliseconds, draw calls and nodes.\n";
}

}  // namespace bk::host
