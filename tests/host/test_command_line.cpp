/*
 * Checks how command-line arguments, together with the value of LANG, become either a set of host
 * options or a one-line error. Valid lines go through parseOk, which hands back the options;
 * invalid ones call parseCommandLine directly and look for the offending part in the error. The
 * language argument is passed in rather than read from the environment, so most results don't
 * depend on the machine. The last tests cover the argc/argv form and the choice of the data
 * folder.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "CommandLine.h"

namespace bk::host {
namespace {

// A null lang stands for an unset variable. A failed parse is recorded, and default options are
// returned, so the calling test goes on without reading an empty optional.
HostOptions parseOk(const std::vector<std::string>& args, const char* lang = nullptr) {
    auto result = parseCommandLine(args, lang);
    EXPECT_TRUE(result.ok()) << result.error;
    return result.options.value_or(HostOptions{});
}

// sizeGiven is what tells the default 640 by 960 from the same size asked for by the user, and
// seed stays empty rather than 0 for the same reason.
TEST(CommandLine, DefaultsWithoutArguments) {
    const HostOptions o = parseOk({});
    EXPECT_EQ(o.scene, "main");
    EXPECT_FALSE(o.headless);
    EXPECT_EQ(o.frames, HostOptions::kUnlimitedFrames);
    EXPECT_EQ(o.language, "en");
    EXPECT_EQ(o.platform, "linux");
    EXPECT_FALSE(o.seed.has_value());
    EXPECT_TRUE(o.dataDir.empty());
    EXPECT_TRUE(o.inputFile.empty() && o.recordFile.empty() && o.messagesFile.empty());
    EXPECT_TRUE(o.shots.empty());
    EXPECT_EQ(o.width, 640);
    EXPECT_EQ(o.height, 960);
    EXPECT_FALSE(o.sizeGiven);
    EXPECT_FALSE(o.help);
    EXPECT_FALSE(o.autoplay);
}

// The two lists must give identical options. The seed is 2^32 - 1, the largest that fits 32 bits,
// and "-1:b:c.png" shows that a separate value may start with a single dash.
TEST(CommandLine, EveryOptionInBothForms) {
    const std::vector<std::string> separate = {
        "--scene",    "pellix",   "--headless", "--frames", "120",     "--data",     "/tmp/d",
        "--lang",     "zh-Hans",  "--platform", "ios",      "--seed",  "4294967295", "--input",
        "in.txt",     "--record", "out.txt",    "--shot",   "0:a.png", "--shot",     "-1:b:c.png",
        "--messages", "m.jsonl",  "--log",      "log.txt",  "--size",  "320x480",    "--autoplay"};
    const std::vector<std::string> joined = {
        "--scene=pellix",   "--headless",     "--frames=120",      "--data=/tmp/d",
        "--lang=zh-Hans",   "--platform=ios", "--seed=4294967295", "--input=in.txt",
        "--record=out.txt", "--shot=0:a.png", "--shot=-1:b:c.png", "--messages=m.jsonl",
        "--log=log.txt",    "--size=320x480", "--autoplay"};
    for (const auto& args : {separate, joined}) {
        const HostOptions o = parseOk(args);
        EXPECT_EQ(o.scene, "pellix");
        EXPECT_TRUE(o.headless);
        EXPECT_EQ(o.frames, 120);
        EXPECT_EQ(o.dataDir, "/tmp/d");
        EXPECT_EQ(o.language, "zh-Hans");
        EXPECT_EQ(o.platform, "ios");
        EXPECT_EQ(o.seed, 4294967295u);
        EXPECT_EQ(o.inputFile, "in.txt");
        EXPECT_EQ(o.recordFile, "out.txt");
        ASSERT_EQ(o.shots.size(), 2u);
        EXPECT_EQ(o.shots[0].frame, 0);
        EXPECT_EQ(o.shots[0].file, "a.png");
        // Frame -1 in the argument asks for the last frame; -2 is refused in the table of bad
        // lines below.
        EXPECT_EQ(o.shots[1].frame, ShotRequest::kLastFrame);
        EXPECT_EQ(o.shots[1].file, "b:c.png");  // only the first colon splits
        EXPECT_EQ(o.messagesFile, "m.jsonl");
        EXPECT_EQ(o.logFile, "log.txt");
        EXPECT_EQ(o.width, 320);
        EXPECT_EQ(o.height, 480);
        EXPECT_TRUE(o.sizeGiven);
        EXPECT_TRUE(o.autoplay);
    }
}

// A headless run has a default end of 600 frames, while a windowed one is unlimited, which is
// stored as 0. A given count must survive a later --headless, so the default can't simply be set
// when that flag is met. Typing --frames 0 is an error, so 0 comes from the default alone.
TEST(CommandLine, FrameCountDependsOnHeadless) {
    EXPECT_EQ(parseOk({"--headless"}).frames, 600);
    EXPECT_EQ(parseOk({"--frames", "5", "--headless"}).frames, 5);
    EXPECT_EQ(parseOk({"--frames", "5"}).frames, 5);
    EXPECT_EQ(parseOk({}).frames, 0);
}

// The part before the region must be exactly "zh", hence the cases "z" and "zhx_TW". TW, HK, MO or
// Hant then select traditional Chinese, and other Chinese values the simplified one; encodings and
// modifiers after '.' or '@' don't count.
TEST(CommandLine, LanguageDefaultsFromLang) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"zh_CN.UTF-8", "zh-Hans"},
        {"zh", "zh-Hans"},
        {"zh_SG", "zh-Hans"},
        {"zh_TW.UTF-8", "zh-Hant"},
        {"zh_HK.Big5-HKSCS", "zh-Hant"},
        {"zh_MO", "zh-Hant"},
        {"zh_Hant", "zh-Hant"},
        {"zh_TW@radical", "zh-Hant"},
        {"en_GB.UTF-8", "en"},
        {"en_TW.UTF-8", "en"},  // a region alone is not a language
        {"de_DE", "en"},
        {"", "en"},
        {"z", "en"},
        {"zhx_TW", "en"},
    };
    for (const auto& [lang, language] : cases)
        EXPECT_EQ(parseOk({}, lang).language, language) << lang;
    // An explicit --lang beats the environment in both directions, and between the two Chinese
    // scripts.
    EXPECT_EQ(parseOk({"--lang", "en"}, "zh_CN.UTF-8").language, "en");
    EXPECT_EQ(parseOk({"--lang", "zh-Hant"}, "en_GB.UTF-8").language, "zh-Hant");
    EXPECT_EQ(parseOk({"--lang=zh-Hans"}, "zh_TW.UTF-8").language, "zh-Hans");
}

// A repeated option is not an error, and the two forms may be mixed: the later --scene=tundrel
// replaces drimble.
TEST(CommandLine, LastValueWins) {
    const HostOptions o = parseOk({"--scene", "drimble", "--scene=tundrel", "--seed", "0"});
    EXPECT_EQ(o.scene, "tundrel");
    // Zero is a real seed, distinct from none given, so callers must test the optional and not its
    // value.
    EXPECT_EQ(o.seed, 0u);
}

TEST(CommandLine, ColourMarksOnlyWhenAsked) {
    EXPECT_FALSE(parseOk({}).colourMarks);
    EXPECT_TRUE(parseOk({"--scene", "pellix", "--colour-marks", "--headless"}).colourMarks);
    // The flag takes no value in either form. With a space, "on" is read as a separate stray
    // argument, so the error quotes that word instead of the flag.
    const std::pair<std::vector<std::string>, const char*> bad[] = {
        {{"--colour-marks=1"}, "--colour-marks takes no value"},
        {{"--colour-marks", "on"}, "'on'"}};
    for (const auto& [args, mentions] : bad) {
        auto result = parseCommandLine(args, nullptr);
        EXPECT_FALSE(result.ok());
        EXPECT_NE(result.error.find(mentions), std::string::npos) << result.error;
    }
    EXPECT_NE(usageText().find("--colour-marks"), std::string::npos);
}

// After '=' the text is taken as it stands, which is how a file name starting with two dashes can
// be given. In the separate form such a word is not taken as a value, as "--scene --headless"
// shows below, but a lone "-" is.
TEST(CommandLine, EqualsFormTakesValuesThatLookLikeOptions) {
    EXPECT_EQ(parseOk({"--input=--odd"}).inputFile, "--odd");
    EXPECT_EQ(parseOk({"--input", "-"}).inputFile, "-");
}

// Help wins even when a bad argument comes before it, so the parser can't give up at the first
// error without looking for --help in the rest.
TEST(CommandLine, HelpWinsOverEverythingElse) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"-h"}, {"--bogus", "--help"}, {"--frames", "0", "--help"}}) {
        auto result = parseCommandLine(args, nullptr);
        ASSERT_TRUE(result.ok()) << result.error;
        EXPECT_TRUE(result.options->help);
    }
    const std::string usage = usageText();
    // The usage text must also name the keys of the window, which are not options and have no
    // parser test to catch their loss.
    for (const char* option :
         {"--scene", "--headless", "--frames",   "--data",   "--lang",     "--platform",
          "--seed",  "--input",    "--record",   "--shot",   "--messages", "--log",
          "--size",  "--autoplay", "--help",     "--verify", "F11",        "Alt+Enter",
          "M mutes", "F3",         "Escape or P"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

// Each bad line must fail, name the part at fault and keep the error on one line.
TEST(CommandLine, BadCommandLinesGiveOneLineErrors) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    // Several cases sit one step outside a limit: 4294967296 is 2^32, one too many for the seed,
    // and 8193 is one above the largest side. The long --frames value overflows even 64 bits, so
    // it must be refused and not wrapped. --verify refuses other options whether they come before
    // or after it.
    const std::vector<Case> cases = {
        {{"--bogus"}, "--bogus"},
        {{"--bogus=1"}, "--bogus"},
        {{"-x"}, "-x"},
        {{"stray"}, "stray"},
        {{"--scene"}, "--scene"},
        {{"--scene", "--headless"}, "--scene"},
        {{"--scene", "menu"}, "menu"},
        {{"--scene=Main"}, "Main"},
        {{"--headless=yes"}, "--headless"},
        {{"--autoplay=1"}, "--autoplay"},
        {{"--frames", "0"}, "--frames"},
        {{"--frames", "-3"}, "--frames"},
        {{"--frames", "12x"}, "--frames"},
        {{"--frames", "99999999999999999999999"}, "--frames"},
        {{"--frames="}, "--frames"},
        {{"--lang", "fr"}, "fr"},
        {{"--lang", "zh"}, "zh"},
        {{"--platform", "windows"}, "windows"},
        {{"--seed", "-1"}, "--seed"},
        {{"--seed", "4294967296"}, "--seed"},
        {{"--seed", "+5"}, "--seed"},
        {{"--seed", "1.5"}, "--seed"},
        {{"--input"}, "--input"},
        {{"--input="}, "--input"},
        {{"--record="}, "--record"},
        {{"--messages"}, "--messages"},
        {{"--log="}, "--log"},
        {{"--data="}, "--data"},
        {{"--shot", "12"}, "--shot"},
        {{"--shot", "12:"}, "--shot"},
        {{"--shot", ":a.png"}, "--shot"},
        {{"--shot", "-2:a.png"}, "--shot"},
        {{"--shot", "x:a.png"}, "--shot"},
        {{"--size", "640"}, "--size"},
        {{"--size", "0x960"}, "--size"},
        {{"--size", "640x8193"}, "--size"},
        {{"--size", "640x"}, "--size"},
        {{"--size", "x960"}, "--size"},
        {{"--size", "-640x960"}, "--size"},
        {{"--size", "640x960x2"}, "--size"},
        {{"--size", "10X10"}, "--size"},
        {{"--scene=\ndrimble"}, "drimble"},  // a line break in an argument
        {{"stray\r\nline"}, "stray"},
        {{"--lang", "en\n"}, "--lang"},
        {{"--verify"}, "--verify"},
        {{"--verify="}, "--verify"},
        {{"--verify", "r.txt", "--headless"}, "--headless does not go with it"},
        {{"--seed", "4", "--verify", "r.txt"}, "--seed does not go with it"},
    };
    for (const auto& c : cases) {
        auto result = parseCommandLine(c.args, nullptr);
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_FALSE(result.ok()) << joined;
        EXPECT_NE(result.error.find(c.mentions), std::string::npos)
            << joined << "-> " << result.error;
        // Arguments are quoted in the message, so a line break inside one must not reach it as it
        // is. The cases with \n and \r\n above exercise this.
        EXPECT_EQ(result.error.find('\n'), std::string::npos) << result.error;
    }
}

// These are the accepted neighbours of 0x960 and 640x8193 in the table of bad lines.
TEST(CommandLine, SizeLimitsAreInclusive) {
    const HostOptions small = parseOk({"--size", "1x1"});
    EXPECT_EQ(small.width, 1);
    EXPECT_EQ(small.height, 1);
    const HostOptions big = parseOk({"--size=8192x8192"});
    EXPECT_EQ(big.width, 8192);
    EXPECT_EQ(big.height, 8192);
}

// The count of 4 includes the program name. Getting 600 frames shows that the last argument,
// --headless, was still read.
TEST(CommandLine, ArgvFormSkipsTheProgramName) {
    const char* argv[] = {"brakkel", "--scene", "drimble", "--headless"};
    auto result = parseCommandLine(4, argv);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.options->scene, "drimble");
    EXPECT_EQ(result.options->frames, 600);
}

// A relative first path is ignored as if it were unset, and the home folder is used. With neither,
// the result is a relative path, so it depends on the working directory.
TEST(CommandLine, DefaultDataDirFollowsXdg) {
    EXPECT_EQ(defaultDataDir("/x/share", "/home/p"), "/x/share/brakkel");
    EXPECT_EQ(defaultDataDir("relative", "/home/p"), "/home/p/.local/share/brakkel");
    EXPECT_EQ(defaultDataDir(nullptr, "/home/p"), "/home/p/.local/share/brakkel");
    EXPECT_EQ(defaultDataDir(nullptr, nullptr), "brakkel-data");
}

}  // namespace
}  // namespace bk::host
