#pragma once
// The host's command line: what `brakkel --help` lists, parsed into HostOptions.
//
//   auto parsed = bk::host::parseCommandLine(argc, argv);
//   if (!parsed.ok()) { fprintf(stderr, "brakkel: %s\n", parsed.error.c_str()); return 2; }
//   if (parsed.options->help) { fputs(bk::host::usageText().c_str(), stdout); return 0; }
//
// Options take their value as the next argument or after '=' (`--frames 10`, `--frames=10`).
// A separate value may not start with "--" (so `--input --headless` is a missing value, not a
// file named "--headless"); the '=' form takes any value. A repeated option keeps its last
// value, except --shot, which adds one more picture each time.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bk::host {

// --shot FRAME:FILE
struct ShotRequest {
    static constexpr long kLastFrame = -1;
    long frame = kLastFrame;  // >= 0, or kLastFrame
    std::string file;
};

struct HostOptions {
    static constexpr long kUnlimitedFrames = 0;
    static constexpr long kDefaultHeadlessFrames = 600;
    static constexpr int kDefaultWidth = 640;
    static constexpr int kDefaultHeight = 960;
    static constexpr int kMaxSize = 8192;

    std::string scene = "main";  // main, drimble, pellix, tundrel, demo
    bool headless = false;
    long frames = kUnlimitedFrames;  // > 0 when given; 600 headless by default
    bool autoplay = false;           // a bot plays until the player touches
    std::string dataDir;             // empty: not given (see defaultDataDir)
    std::string language = "en";     // en, zh-Hans or zh-Hant
    std::string platform = "linux";  // linux, android, ios
    std::optional<std::uint32_t> seed;
    std::string inputFile;   // empty: no touch script
    std::string recordFile;  // empty: no recording
    std::vector<ShotRequest> shots;
    std::string messagesFile;  // empty: messages only go to the log
    std::string logFile;       // empty: standard error
    int width = kDefaultWidth;
    int height = kDefaultHeight;
    bool sizeGiven = false;  // false: the window may pick a smaller size on a short screen
    bool help = false;       // --help (or -h) was given; nothing else is checked then
    std::string verifyFile;  // --verify: replay this run record headless; no other option

    // --colour-marks: the one-dot scene's colour marks for this run only; never stored.
    bool colourMarks = false;
};

struct CommandLineResult {
    std::optional<HostOptions> options;
    std::string error;  // one line, set when options is empty

    bool ok() const { return options.has_value(); }
};

// `args` excludes the program name. `langEnv` is the LANG environment variable (null when unset);
// it picks the default language: zh_TW, zh_HK and zh_MO give zh-Hant, any other "zh" zh-Hans,
// anything else en.
CommandLineResult parseCommandLine(const std::vector<std::string>& args, const char* langEnv);

// Reads LANG from the environment; argv[0] is the program name.
CommandLineResult parseCommandLine(int argc, const char* const* argv);

// The language a LANG value asks for: "zh-Hant", "zh-Hans" or "en".
std::string languageFromLocale(const char* langEnv);

// The writable folder when --data is not given: $XDG_DATA_HOME/brakkel, else
// $HOME/.local/share/brakkel, else "brakkel-data" in the working folder. Arguments may be null.
std::string defaultDataDir(const char* xdgDataHome, const char* home);

// What --help prints, ending with a newline.
std::string usageText();

}  // namespace bk::host
