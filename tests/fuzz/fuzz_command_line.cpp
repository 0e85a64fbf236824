// The host's command line: the input is the arguments, split on NUL bytes (a first one of
// "LANG=..." is the environment's language instead). Any arguments give options or a one-line
// error; options hold only values the host can use, and written back out as arguments they read
// back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "SceneRegistry.h"

namespace {

using bk::host::HostOptions;

// Splits on every NUL and keeps empty pieces in the middle: "a\0\0b" gives "a", "", "b", and "a\0"
// gives just "a".
std::vector<std::string> argumentsOf(const std::string& input) {
    std::vector<std::string> args;
    std::size_t at = 0;
    // The bound is inclusive so that the piece after a final NUL is visited too; with no NUL left,
    // end is the size and at passes it, which ends the loop.
    while (at <= input.size()) {
        std::size_t end = input.find('\0', at);
        if (end == std::string::npos) end = input.size();
        args.push_back(input.substr(at, end - at));
        at = end + 1;
    }
    // A final NUL closes the last argument and does not open another, so the empty piece pushed
    // after it goes.
    if (!input.empty() && input.back() == '\0') args.pop_back();
    // Empty input still runs the loop once and pushes one empty piece; cleared, it means no
    // arguments at all.
    if (input.empty()) args.clear();
    return args;
}

// The options as a command line, every value in the '=' form (it takes any value).
std::vector<std::string> argumentsFor(const HostOptions& o) {
    std::vector<std::string> args{"--scene=" + o.scene, "--lang=" + o.language,
                                  "--platform=" + o.platform};
    if (o.headless) args.push_back("--headless");
    // Left out at the unlimited value, so the second parse has to reach that value by itself.
    if (o.frames != HostOptions::kUnlimitedFrames)
        args.push_back("--frames=" + std::to_string(o.frames));
    // Tests whether a seed is present, not its value, so a seed of 0 is written too.
    if (o.seed) args.push_back("--seed=" + std::to_string(*o.seed));
    // same() compares sizeGiven as well as the numbers, so a size nobody gave must not be written
    // out.
    if (o.sizeGiven)
        args.push_back("--size=" + std::to_string(o.width) + "x" + std::to_string(o.height));
    const std::pair<const char*, const std::string*> files[] = {{"--data=", &o.dataDir},
                                                                {"--input=", &o.inputFile},
                                                                {"--record=", &o.recordFile},
                                                                {"--messages=", &o.messagesFile},
                                                                {"--log=", &o.logFile}};
    for (const auto& [option, value] : files) {
        if (!value->empty()) args.push_back(option + *value);
    }
    for (const auto& shot : o.shots)
        args.push_back("--shot=" + std::to_string(shot.frame) + ":" + shot.file);
    return args;
}

// Shots are compared by position, so their order counts; the size check first keeps b.shots[i] in
// range.
bool same(const HostOptions& a, const HostOptions& b) {
    if (a.shots.size() != b.shots.size()) return false;
    for (std::size_t i = 0; i < a.shots.size(); ++i) {
        if (a.shots[i].frame != b.shots[i].frame || a.shots[i].file != b.shots[i].file)
            return false;
    }
    return a.scene == b.scene && a.headless == b.headless && a.frames == b.frames &&
           a.dataDir == b.dataDir && a.language == b.language && a.platform == b.platform &&
           a.seed == b.seed && a.inputFile == b.inputFile && a.recordFile == b.recordFile &&
           a.messagesFile == b.messagesFile && a.logFile == b.logFile && a.width == b.width &&
           a.height == b.height && a.sizeGiven == b.sizeGiven && a.help == b.help;
}

bool usable(const HostOptions& o) {
    const std::vector<std::string> scenes = bk::host::knownSceneNames();
    // The demo scene is accepted whether or not it is among the registered names.
    bool sceneKnown = o.scene == bk::host::kDemoSceneName;
    for (const std::string& name : scenes) sceneKnown = sceneKnown || name == o.scene;
    if (!sceneKnown) return false;
    if (o.language != "en" && o.language != "zh-Hans" && o.language != "zh-Hant") return false;
    if (o.platform != "linux" && o.platform != "android" && o.platform != "ios") return false;
    if (o.width < 1 || o.width > HostOptions::kMaxSize || o.height < 1 ||
        o.height > HostOptions::kMaxSize)
        return false;
    // Zero frames pass only when not headless.
    if (o.frames < 0 || (o.headless && o.frames == 0)) return false;
    for (const auto& shot : o.shots) {
        if (shot.frame < bk::host::ShotRequest::kLastFrame || shot.file.empty()) return false;
    }
    return true;
}

}  // namespace

// Runs once before the first input, so the names that usable() looks up are registered by then.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (const char* name : {"main", "drimble", "pellix", "tundrel"}) {
        bk::host::registerSceneName(name);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args =
        argumentsOf(std::string(reinterpret_cast<const char*>(data), size));
    std::string lang;
    const bool langGiven = !args.empty() && args[0].rfind("LANG=", 0) == 0;
    if (langGiven) {
        // Skips the five characters of "LANG="; with nothing after them the language is an empty
        // string, which is not the same as the null passed when no LANG was given.
        lang = args[0].substr(5);
        args.erase(args.begin());
    }
    // Points into lang, which has to stay unchanged until the parse is done.
    const char* langEnv = langGiven ? lang.c_str() : nullptr;

    const bk::host::CommandLineResult result = bk::host::parseCommandLine(args, langEnv);
    if (!result.ok()) {
        if (result.error.empty() || result.error.find('\n') != std::string::npos) std::abort();
        return 0;
    }
    const HostOptions& options = *result.options;
    // Checked before the help exit, so options asking for help must hold usable values as well.
    if (!result.error.empty() || !usable(options)) std::abort();
    // argumentsFor() writes no help option, while same() compares the flag, so these options
    // cannot make the round trip.
    if (options.help) return 0;

    // No environment language this time: the language has to come back through --lang alone.
    const bk::host::CommandLineResult again =
        bk::host::parseCommandLine(argumentsFor(options), nullptr);
    if (!again.ok() || !same(*again.options, options)) std::abort();
    return 0;
}
