#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bk/Settings.h"
#include "engine/files_test_util.h"

using bk::Settings;
using bk::testing::listFolder;
using bk::testing::LogCapture;
using bk::testing::readFile;
using bk::testing::TempDir;
using bk::testing::writeFile;

namespace {

nlohmann::json fileJson(const std::string& path) {
    return nlohmann::json::parse(readFile(path));
}

std::vector<std::string> brokenFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const std::string& name : listFolder(folder)) {
        if (name.rfind("settings.json.broken-", 0) == 0) names.push_back(name);
    }
    return names;
}

}  // namespace

TEST(Settings, InMemoryStoreKeepsValuesAndWritesNothing) {
    Settings s{std::string()};
    EXPECT_EQ(s.path(), "");
    EXPECT_FALSE(s.hasKey("sound"));
    EXPECT_TRUE(s.getBool("sound", true));
    EXPECT_EQ(s.getInt("best", -5), -5);
    s.setBool("sound", false);
    s.setInt("best", 120);
    EXPECT_TRUE(s.hasKey("sound"));
    EXPECT_FALSE(s.getBool("sound", true));
    EXPECT_EQ(s.getInt("best", 0), 120);
    EXPECT_TRUE(s.dirty());
    EXPECT_TRUE(s.flush());
    EXPECT_FALSE(s.dirty());
}

TEST(Settings, SavedValuesLoadBackAndTheFileIsOneObject) {
    TempDir dir;
    {
        LogCapture logs;
        Settings s(dir.path());
        EXPECT_EQ(s.path(), dir / "settings.json");
        EXPECT_EQ(s.getInt("best", 3), 3);  // missing file: defaults, silently
        s.setInt("best", 2147483647);
        s.setInt("worst", -2147483647 - 1);
        s.setBool("music", false);
        EXPECT_TRUE(s.flush());
        EXPECT_TRUE(logs.lines().empty());
    }
    EXPECT_EQ(fileJson(dir / "settings.json"),
              (nlohmann::json{{"best", 2147483647}, {"worst", -2147483648LL}, {"music", false}}));
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"settings.json"});  // no .tmp left

    Settings again(dir.path());
    EXPECT_EQ(again.getInt("best", 0), 2147483647);
    EXPECT_EQ(again.getInt("worst", 0), -2147483647 - 1);
    EXPECT_FALSE(again.getBool("music", true));
    EXPECT_FALSE(again.dirty());
}

TEST(Settings, WritingAKeyKeepsTheOthersIncludingUnknownOnes) {
    TempDir dir;
    writeFile(dir / "settings.json",
              R"({"best": 10, "sound": true, "name": "pip", "extra": {"deep": [1, 2]}})");
    Settings s(dir.path());
    s.setInt("best", 11);
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(fileJson(dir / "settings.json"),
              nlohmann::json::parse(
                  R"({"best": 11, "sound": true, "name": "pip", "extra": {"deep": [1, 2]}})"));
}

TEST(Settings, WrongKindsReadAsTheDefaultForThatKeyAlone) {
    TempDir dir;
    writeFile(dir / "settings.json", R"({
        "flagAsNumber": 1, "countAsBool": true, "countAsText": "7", "countAsReal": 2.5,
        "tooBig": 2147483648, "tooSmall": -2147483649, "huge": 1e30, "nothing": null,
        "goodInt": 42, "goodBool": true, "maxInt": 2147483647, "minInt": -2147483648})");
    LogCapture logs;
    Settings s(dir.path());
    EXPECT_TRUE(logs.lines().empty());
    EXPECT_FALSE(s.getBool("flagAsNumber", false));
    EXPECT_EQ(s.getInt("countAsBool", -1), -1);
    EXPECT_EQ(s.getInt("countAsText", -1), -1);
    EXPECT_EQ(s.getInt("countAsReal", -1), -1);
    EXPECT_EQ(s.getInt("tooBig", -1), -1);
    EXPECT_EQ(s.getInt("tooSmall", -1), -1);
    EXPECT_EQ(s.getInt("huge", -1), -1);
    EXPECT_TRUE(s.getBool("nothing", true));
    EXPECT_EQ(s.getInt("goodInt", -1), 42);
    EXPECT_TRUE(s.getBool("goodBool", false));
    EXPECT_EQ(s.getInt("maxInt", -1), 2147483647);
    EXPECT_EQ(s.getInt("minInt", -1), -2147483647 - 1);
    EXPECT_TRUE(s.hasKey("countAsText"));

    // One line per wrong key, however often it is read.
    EXPECT_EQ(logs.lines().size(), 8u);
    EXPECT_EQ(s.getInt("tooBig", -1), -1);
    EXPECT_EQ(logs.lines().size(), 8u);
    EXPECT_NE(logs.lines()[0].find("flagAsNumber"), std::string::npos);

    // The file is left alone: it is not damaged.
    EXPECT_TRUE(brokenFiles(dir.path()).empty());
    s.setInt("tooBig", 5);
    EXPECT_EQ(s.getInt("tooBig", -1), 5);
}

TEST(Settings, DamagedFileIsSetAsideAndDefaultsUsed) {
    const std::string cases[] = {
        "",
        "  \n",
        R"({"best": 12, "sound": tr)",
        R"({"best": 12,)",
        "[1, 2, 3]",
        "42",
        "null",
        "\"text\"",
        "{\"a\": 1} {\"b\": 2}",
        std::string("\x00\xff\xfe{", 4),
        std::string(100, '[') + std::string(100, ']'),
    };
    for (const std::string& contents : cases) {
        SCOPED_TRACE(contents);
        TempDir dir;
        writeFile(dir / "settings.json", contents);
        LogCapture logs;
        Settings s(dir.path());
        EXPECT_EQ(s.getInt("best", 7), 7);
        EXPECT_FALSE(s.hasKey("best"));
        ASSERT_EQ(logs.lines().size(), 1u);
        EXPECT_NE(logs.lines()[0].find(dir / "settings.json"), std::string::npos);
        EXPECT_NE(logs.lines()[0].find("damaged"), std::string::npos);

        const auto aside = brokenFiles(dir.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readFile(dir / aside[0]), contents);
        EXPECT_NE(logs.lines()[0].find(aside[0]), std::string::npos);
        EXPECT_EQ(listFolder(dir.path()).size(), 1u);  // settings.json itself is gone

        s.setInt("best", 8);
        ASSERT_TRUE(s.flush());
        EXPECT_EQ(Settings(dir.path()).getInt("best", 0), 8);
    }
}

TEST(Settings, RepeatedDamageKeepsEveryCopy) {
    TempDir dir;
    LogCapture logs;
    writeFile(dir / "settings.json", "{first");
    Settings one(dir.path());
    writeFile(dir / "settings.json", "{second");
    Settings two(dir.path());
    const auto aside = brokenFiles(dir.path());
    ASSERT_EQ(aside.size(), 2u);
    EXPECT_EQ(readFile(dir / aside[0]) + readFile(dir / aside[1]), "{first{second");
}

// A crash between writing settings.json.tmp and renaming it leaves both files.
TEST(Settings, InterruptedSaveLeavesTheOldFileStanding) {
    TempDir dir;
    writeFile(dir / "settings.json", R"({"best": 5})");
    writeFile(dir / "settings.json.tmp", R"({"best": 9, "sou)");
    {
        LogCapture logs;
        Settings s(dir.path());
        EXPECT_EQ(s.getInt("best", 0), 5);
        EXPECT_TRUE(logs.lines().empty());
        s.setInt("best", 6);
        ASSERT_TRUE(s.flush());
    }
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"settings.json"});
    EXPECT_EQ(Settings(dir.path()).getInt("best", 0), 6);
}

TEST(Settings, TmpFileAloneIsNotLoaded) {
    TempDir dir;
    writeFile(dir / "settings.json.tmp", R"({"best": 9})");
    LogCapture logs;
    Settings s(dir.path());
    EXPECT_EQ(s.getInt("best", 1), 1);
    EXPECT_FALSE(s.hasKey("best"));
    EXPECT_TRUE(logs.lines().empty());
    EXPECT_TRUE(brokenFiles(dir.path()).empty());
}

TEST(Settings, FlushIfDirtyWritesOnlyAfterAChange) {
    TempDir dir;
    Settings s(dir.path());
    EXPECT_TRUE(s.flushIfDirty());
    EXPECT_TRUE(listFolder(dir.path()).empty());  // nothing changed: no file

    s.setInt("best", 3);
    EXPECT_TRUE(s.flushIfDirty());
    EXPECT_EQ(fileJson(dir / "settings.json"), (nlohmann::json{{"best", 3}}));

    // Overwrite behind its back: a flush that writes would replace this.
    writeFile(dir / "settings.json", R"({"marker": 1})");
    EXPECT_TRUE(s.flushIfDirty());
    s.setInt("best", 3);  // the same value is no change
    s.setBool("absent", false);
    s.setBool("absent", false);
    EXPECT_TRUE(s.dirty());  // "absent" was new
    EXPECT_TRUE(s.flushIfDirty());
    EXPECT_EQ(fileJson(dir / "settings.json"), (nlohmann::json{{"best", 3}, {"absent", false}}));

    writeFile(dir / "settings.json", R"({"marker": 2})");
    s.setBool("absent", false);
    s.setInt("best", 3);
    EXPECT_FALSE(s.dirty());
    EXPECT_TRUE(s.flushIfDirty());
    EXPECT_EQ(fileJson(dir / "settings.json"), (nlohmann::json{{"marker", 2}}));
}

TEST(Settings, ChangingAKeysKindCountsAsAChange) {
    TempDir dir;
    writeFile(dir / "settings.json", R"({"mode": 1})");
    Settings s(dir.path());
    s.setBool("mode", true);
    EXPECT_TRUE(s.dirty());
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(fileJson(dir / "settings.json"), (nlohmann::json{{"mode", true}}));
}

TEST(Settings, FailedSaveIsLoggedOnceAndRetried) {
    TempDir dir;
    writeFile(dir / "blocker", "a file where the folder should be");
    LogCapture logs;
    Settings s(dir / "blocker");
    logs.clear();  // the load already said it cannot read there
    s.setInt("best", 1);
    EXPECT_FALSE(s.flush());
    EXPECT_FALSE(s.flushIfDirty());
    EXPECT_TRUE(s.dirty());
    ASSERT_EQ(logs.lines().size(), 1u);
    EXPECT_NE(logs.lines()[0].find("cannot save"), std::string::npos);
    EXPECT_EQ(s.getInt("best", 0), 1);  // the value is still there in memory
}

TEST(Settings, CreatesAMissingFolderOnSave) {
    TempDir dir;
    Settings s(dir / "a/b");
    s.setBool("sound", true);
    ASSERT_TRUE(s.flush());
    EXPECT_TRUE(Settings(dir / "a/b").getBool("sound", false));
}
