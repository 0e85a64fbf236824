/*
 * Tests a store of keys and values kept in one JSON file, settings.json, inside a temporary
 * folder. A test typically puts something at that path, opens the store, reads and sets values and
 * flushes, then checks the folder, the JSON, the log lines and often a second store opened on the
 * same folder. Changes live in memory until a flush writes them through settings.json.tmp and a
 * rename. Damaged content is moved to a settings.json.broken- name and saving goes on, while a
 * file that cannot be read stays put and saving is turned off. Injected functions make a read or a
 * single save step fail, and loads that might hang run in a watched child process.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bk/Settings.h"
#include "support/Processes.h"
#include "support/files_test_util.h"

using bk::Settings;
using bk::testing::listFolder;
using bk::testing::LogCapture;
using bk::testing::readFile;
using bk::testing::TempDir;
using bk::testing::writeFile;

namespace {

// Parsing throws on anything but one whole JSON value, so an empty or half-written file fails the
// test instead of being compared.
nlohmann::json fileJson(const std::string& path) {
    return nlohmann::json::parse(readFile(path));
}

// Rejects newlines and escape characters as well as bytes from 0x80 up: where char is signed those
// are negative and fail the first comparison, where it is unsigned they fail the second.
bool isPrintableAscii(const std::string& line) {
    for (const char c : line) {
        if (c < 0x20 || c >= 0x7f) return false;
    }
    return true;
}

std::vector<std::string> brokenFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const std::string& name : listFolder(folder)) {
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test. What follows the dash is left open, and no test depends on how the copies are told
        // apart.
        if (name.rfind("settings.json.broken-", 0) == 0) names.push_back(name);
    }
    return names;
}

}  // namespace

TEST(Settings, InMemoryStoreKeepsValuesAndWritesNothing) {
    // Run in a folder of its own, so that a file it made by a relative name would show there.
    TempDir dir;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    int steps = 0, saves = 0;
    Settings::Io io;
    // Counts the step and lets it go ahead, so a save made by mistake would run and show up in the
    // count.
    io.beforeStep = [&](Settings::SaveStep) { return ++steps, true; };
    io.saved = [&] { ++saves; };
    // An empty folder name means a store without a file.
    Settings s(std::string(), io);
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
    // Flushing succeeds and clears the dirty mark although there is nowhere to write; the zero
    // counts below show that no save was even begun.
    EXPECT_TRUE(s.flush());
    EXPECT_FALSE(s.dirty());
    EXPECT_FALSE(s.persistent());
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(saves, 0);
    // The working folder belongs to the whole process, so it is put back for the tests that
    // follow.
    std::filesystem::current_path(before);
    EXPECT_TRUE(listFolder(dir.path()).empty());
}

TEST(Settings, SavedValuesLoadBackAndTheFileIsOneObject) {
    TempDir dir;
    {
        LogCapture logs;
        Settings s(dir.path());
        EXPECT_EQ(s.path(), dir / "settings.json");
        EXPECT_EQ(s.getInt("best", 3), 3);  // missing file: defaults, silently
        s.setInt("best", 2147483647);
        // The smallest int is written as a difference because 2147483648 does not fit an int, so
        // the plain literal would have a wider type.
        s.setInt("worst", -2147483647 - 1);
        s.setBool("music", false);
        EXPECT_TRUE(s.flush());
        EXPECT_TRUE(logs.lines().empty());
    }
    EXPECT_EQ(fileJson(dir / "settings.json"),
              (nlohmann::json{{"best", 2147483647}, {"worst", -2147483648LL}, {"music", false}}));
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"settings.json"});  // no .tmp left

    // A second store has only the file to go by, so these values did reach the disk. Loading them
    // does not count as a change.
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
    // Only one key is set; "name" and "extra" are never touched through the store and must come
    // back whole, nested list included.
    s.setInt("best", 11);
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(fileJson(dir / "settings.json"),
              nlohmann::json::parse(
                  R"({"best": 11, "sound": true, "name": "pip", "extra": {"deep": [1, 2]}})"));
}

TEST(Settings, WrongKindsReadAsTheDefaultForThatKeyAlone) {
    TempDir dir;
    // The limits are tested on both sides: 2147483647 and -2147483648 fit an int, while tooBig and
    // tooSmall are each one beyond and must not wrap or be clamped.
    writeFile(dir / "settings.json", R"({
        "flagAsNumber": 1, "countAsBool": true, "countAsText": "7", "countAsReal": 2.5,
        "tooBig": 2147483648, "tooSmall": -2147483649, "huge": 1e30, "nothing": null,
        "goodInt": 42, "goodBool": true, "maxInt": 2147483647, "minInt": -2147483648})");
    LogCapture logs;
    Settings s(dir.path());
    // Loading says nothing about wrong kinds; they are noticed only when a key is read with a
    // getter that does not fit.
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
    // Presence is asked without regard to kind, and asking adds no log line.
    EXPECT_TRUE(s.hasKey("countAsText"));

    // One line per wrong key, however often it is read.
    EXPECT_EQ(logs.lines().size(), 8u);
    // The eight are the keys read above from flagAsNumber to nothing; reading one of them again
    // must not add a ninth line.
    EXPECT_EQ(s.getInt("tooBig", -1), -1);
    EXPECT_EQ(logs.lines().size(), 8u);
    EXPECT_NE(logs.lines()[0].find("flagAsNumber"), std::string::npos);

    // The file is left alone: it is not damaged.
    EXPECT_TRUE(brokenFiles(dir.path()).empty());
    // Setting a key replaces the value of the wrong kind, after which it reads normally.
    s.setInt("tooBig", 5);
    EXPECT_EQ(s.getInt("tooBig", -1), 5);
}

TEST(Settings, DamagedFileIsSetAsideAndDefaultsUsed) {
    // Besides text that is cut short, these hold valid JSON that is not an object, two objects in
    // a row, and arrays nested 100 deep. The binary case gives its length, 4, because its first
    // byte is zero and would otherwise end the string at once.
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
        // Two of the cases contain a readable "best": 12 before the damage, yet the default 7
        // comes back: nothing is salvaged from part of a file.
        EXPECT_EQ(s.getInt("best", 7), 7);
        EXPECT_FALSE(s.hasKey("best"));
        ASSERT_EQ(logs.lines().size(), 1u);
        EXPECT_NE(logs.lines()[0].find(dir / "settings.json"), std::string::npos);
        EXPECT_NE(logs.lines()[0].find("damaged"), std::string::npos);

        const auto aside = brokenFiles(dir.path());
        ASSERT_EQ(aside.size(), 1u);
        // The copy must match byte for byte, and the log line must name it, so that the player's
        // data can still be found.
        EXPECT_EQ(readFile(dir / aside[0]), contents);
        EXPECT_NE(logs.lines()[0].find(aside[0]), std::string::npos);
        EXPECT_EQ(listFolder(dir.path()).size(), 1u);  // settings.json itself is gone

        s.setInt("best", 8);
        ASSERT_TRUE(s.flush());
        // Once the damaged file is out of the way, saving works as usual and the next load finds
        // the new value.
        EXPECT_EQ(Settings(dir.path()).getInt("best", 0), 8);
    }
}

TEST(Settings, RepeatedDamageKeepsEveryCopy) {
    TempDir dir;
    LogCapture logs;
    writeFile(dir / "settings.json", "{first");
    Settings one(dir.path());
    // The first store has already moved its file away, so this makes a new one for the second
    // store to find; its copy needs another name or the first would be overwritten.
    writeFile(dir / "settings.json", "{second");
    Settings two(dir.path());
    const auto aside = brokenFiles(dir.path());
    ASSERT_EQ(aside.size(), 2u);
    // Joining the two texts checks that both are whole and that the older copy is listed first.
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
        // The temporary file holds the newer value, 9, but is cut short; the load must take 5 from
        // the old file and not mention the leftover.
        EXPECT_EQ(s.getInt("best", 0), 5);
        EXPECT_TRUE(logs.lines().empty());
        s.setInt("best", 6);
        ASSERT_TRUE(s.flush());
    }
    // The save has replaced the leftover and renamed it, so just the one file remains.
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"settings.json"});
    EXPECT_EQ(Settings(dir.path()).getInt("best", 0), 6);
}

TEST(Settings, TmpFileAloneIsNotLoaded) {
    TempDir dir;
    // This one is complete JSON and is still not used: a save counts only once it has been
    // renamed. The store behaves as if there were no file, without a log line.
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
    // True here means that nothing is left unsaved, not that a file was written.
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
    // The marker is gone because the store writes what it holds in memory and does not merge in
    // what others put on disk meanwhile.
    EXPECT_EQ(fileJson(dir / "settings.json"), (nlohmann::json{{"best", 3}, {"absent", false}}));

    writeFile(dir / "settings.json", R"({"marker": 2})");
    s.setBool("absent", false);
    s.setInt("best", 3);
    EXPECT_FALSE(s.dirty());
    EXPECT_TRUE(s.flushIfDirty());
    // The marker survives this time, which proves that neither setter led to a write.
    EXPECT_EQ(fileJson(dir / "settings.json"), (nlohmann::json{{"marker", 2}}));
}

TEST(Settings, ChangingAKeysKindCountsAsAChange) {
    TempDir dir;
    writeFile(dir / "settings.json", R"({"mode": 1})");
    Settings s(dir.path());
    // If 1 and true were taken as equal, the number would stay in the file and later read as the
    // wrong kind.
    s.setBool("mode", true);
    EXPECT_TRUE(s.dirty());
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(fileJson(dir / "settings.json"), (nlohmann::json{{"mode", true}}));
}

TEST(Settings, FailedSaveIsLoggedOnceAndRetried) {
    TempDir dir;
    // A plain file in place of the folder stops the save for root too, which permissions would
    // not.
    writeFile(dir / "blocker", "a file where the folder should be");
    LogCapture logs;
    Settings s(dir / "blocker");
    logs.clear();  // the load already said it cannot read there
    s.setInt("best", 1);
    EXPECT_FALSE(s.flush());
    // The second attempt fails as well but adds no log line. The store stays dirty, so later
    // flushes go on trying.
    EXPECT_FALSE(s.flushIfDirty());
    EXPECT_TRUE(s.dirty());
    ASSERT_EQ(logs.lines().size(), 1u);
    EXPECT_NE(logs.lines()[0].find("cannot save"), std::string::npos);
    EXPECT_EQ(s.getInt("best", 0), 1);  // the value is still there in memory
}

TEST(Settings, CreatesAMissingFolderOnSave) {
    TempDir dir;
    // Two levels are missing, so the save has to create the parent as well.
    Settings s(dir / "a/b");
    s.setBool("sound", true);
    ASSERT_TRUE(s.flush());
    EXPECT_TRUE(Settings(dir / "a/b").getBool("sound", false));
}

// A settings.json that exists but cannot be read may hold everything the player has: it is
// never replaced, and the values of this run stay in memory.
TEST(Settings, UnreadableFileIsLeftAsItIsAndValuesStayInMemory) {
    using Read = Settings::FileRead;
    // The make function puts something at the path; io replaces the store's file access where the
    // fault cannot be made on a real disk.
    struct Case {
        const char* name;
        std::function<void(const std::string& file)> make;
        Settings::Io io;
    };
    const std::string kept = R"({"coins": 900, "ships": 4})";
    // The first case has a good file whose read is reported as failed. The second is a link to its
    // own name, which cannot be opened by any user, root included.
    const std::vector<Case> cases = {
        {"an injected read error", [&](const std::string& file) { writeFile(file, kept); },
         Settings::Io{[](const std::string&) {
                          Read got;
                          got.status = Read::Status::Unreadable;
                          got.fault = "Input/output error";
                          return got;
                      },
                      {},
                      {}}},
        {"a symbolic link loop",
         [](const std::string& file) { ASSERT_EQ(::symlink(file.c_str(), file.c_str()), 0); },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = dir / "settings.json";
        c.make(file);
        // The type is taken from the link itself; following it would only run into the loop.
        const auto before = std::filesystem::symlink_status(file).type();
        LogCapture logs;
        Settings s(dir.path(), c.io);
        EXPECT_FALSE(s.persistent());
        EXPECT_EQ(s.getInt("coins", 1), 1);
        s.setInt("coins", 2);
        // As with a store that has no file, flushing succeeds without writing, and the value set
        // stays readable.
        EXPECT_TRUE(s.flush());
        EXPECT_EQ(s.getInt("coins", 1), 2);
        ASSERT_EQ(logs.lines().size(), 1u);
        EXPECT_NE(logs.lines()[0].find("cannot read " + file), std::string::npos)
            << logs.lines()[0];
        EXPECT_NE(logs.lines()[0].find("memory"), std::string::npos) << logs.lines()[0];
        EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"settings.json"});
        EXPECT_EQ(std::filesystem::symlink_status(file).type(), before);
        // The loop has no contents to read back, so for it the unchanged type has to do.
        if (before == std::filesystem::file_type::regular) {
            EXPECT_EQ(readFile(file), kept);
        }
    }
}

// As root every file is readable, so the store runs as another user in a child process.
TEST(Settings, FileThisUserMayNotReadIsLeftAsItIs) {
    const auto user = bk::testing::unprivilegedUser();
    if (::geteuid() == 0 && !user) GTEST_SKIP() << "running as root and there is no user nobody";
    TempDir dir;
    const std::string file = dir / "settings.json";
    const std::string kept = R"({"coins": 900})";
    writeFile(file, kept);
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    // Replacing a file by renaming needs write permission on the folder, not on the file. With the
    // folder open to all, only the store's own restraint keeps the file as it is.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);  // the store could replace the file

    auto body = [&] {
        bk::setLogSink([](const std::string&) {});
        Settings s(dir.path());
        s.setInt("coins", 1);
        const bool flushed = s.flush();
        // The exit code is a sum of bits: 1 if the store would still save, 2 if the flush failed,
        // so 0 needs both to be right.
        return (s.persistent() ? 1 : 0) | (flushed ? 0 : 2);
    };
    const bk::testing::Watch watch{std::chrono::seconds(20), 0};
    // The user is changed only when running as root; any other user is already kept out by mode 0.
    const auto done = bk::testing::runInChild(
        body, watch, ::geteuid() == 0 ? user : std::optional<bk::testing::User>());
    ASSERT_TRUE(done.exited) << done.why;
    EXPECT_EQ(done.code, 0) << "1: the store would save, 2: flush failed, 126: no user change";
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"settings.json"});
    ::chmod(file.c_str(), 0600);
    // Mode 0 shut out this process too, unless it is root, which is why the mode is restored
    // before reading.
    EXPECT_EQ(readFile(file), kept);
}

// Only a regular file of reasonable size is read; the rest is set aside at once like any
// damaged file, never waited on or read without end. Each load runs in a watched child.
TEST(Settings, NonRegularAndOversizedFilesAreSetAsideWithoutWaiting) {
    // The fault is text the log has to contain, and asideType is what must be found under the new
    // name, showing that the thing itself was moved.
    struct Case {
        const char* name;
        std::function<void(const std::string& file)> make;
        const char* fault;
        std::filesystem::file_type asideType;
    };
    using Type = std::filesystem::file_type;
    const std::vector<Case> cases = {
        {"a FIFO", [](const std::string& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); }, "a FIFO",
         Type::fifo},
        {"a link to /dev/zero",
         [](const std::string& f) { ASSERT_EQ(::symlink("/dev/zero", f.c_str()), 0); }, "a device",
         Type::symlink},
        {"a folder", [](const std::string& f) { writeFile(f + "/inside", "{}"); }, "a folder",
         Type::directory},
        {"17 MiB",
         [](const std::string& f) {
             writeFile(f, "{}");
             // Grows the file to 17 x 1048576 = 17825792 bytes, 1 MiB over the limit.
             std::filesystem::resize_file(f, 17u << 20);
         },
         "larger than 16 MiB", Type::regular},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log gets a folder of its own so that it does not appear among the files the store
        // leaves behind.
        TempDir dir, logDir;
        const std::string file = dir / "settings.json";
        c.make(file);
        auto body = [&] {
            std::ofstream log(logDir / "log.txt");
            // A child's memory is not seen by the parent, so the lines go through a file, flushed
            // one by one so that they outlast a child that is killed.
            bk::setLogSink([&log](const std::string& line) { log << line << "\n" << std::flush; });
            Settings s(dir.path());
            s.setInt("best", 8);
            // The store must still be able to save after setting something aside, unlike after a
            // file it could not read.
            return s.flush() && s.persistent() ? 0 : 1;
        };
        // Opening a FIFO that has no writer can wait for ever and /dev/zero has no end; the limits
        // turn either into a failed test.
        const auto done = bk::testing::runInChild(body, {std::chrono::seconds(10), 512 * 1024});
        ASSERT_TRUE(done.exited) << done.why;
        EXPECT_EQ(done.code, 0);
        const std::string log = readFile(logDir / "log.txt");
        EXPECT_NE(log.find(file + " is damaged"), std::string::npos) << log;
        EXPECT_NE(log.find(c.fault), std::string::npos) << log;
        const auto aside = brokenFiles(dir.path());
        ASSERT_EQ(aside.size(), 1u);
        // Looks at the link and not at its target, so the link to /dev/zero has to have been moved
        // as a link.
        EXPECT_EQ(std::filesystem::symlink_status(dir / aside[0]).type(), c.asideType);
        EXPECT_EQ(Settings(dir.path()).getInt("best", 0), 8);
    }
}

// Whatever stands at settings.json.tmp is debris of an earlier save (or put there); a save
// neither fails on it nor writes through it.
TEST(Settings, StaleTemporaryOfAnyKindIsCleared) {
    // The second argument is a file in another folder, used by the case whose link points out of
    // the store's folder.
    struct Case {
        const char* name;
        std::function<void(const std::string& tmp, const std::string& outside)> make;
    };
    const std::vector<Case> cases = {
        {"a half-written file", [](const std::string& t, auto&) { writeFile(t, R"({"be)"); }},
        {"a folder with files",
         [](const std::string& t, auto&) {
             writeFile(t + "/a/b", "x");
             writeFile(t + "/c", "y");
         }},
        {"an empty folder",
         [](const std::string& t, auto&) { std::filesystem::create_directory(t); }},
        {"a FIFO", [](const std::string& t, auto&) { ASSERT_EQ(::mkfifo(t.c_str(), 0644), 0); }},
        {"a link to another file",
         [](const std::string& t, const std::string& outside) {
             ASSERT_EQ(::symlink(outside.c_str(), t.c_str()), 0);
         }},
        {"a dangling link",
         [](const std::string& t, auto&) { ASSERT_EQ(::symlink("/nonexistent/x", t.c_str()), 0); }},
    };
    ::alarm(60);  // a save that blocks on a FIFO ends the test here instead of hanging
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir, other;
        writeFile(other / "file", "untouched");
        writeFile(dir / "settings.json", R"({"best": 5})");
        c.make(dir / "settings.json.tmp", other / "file");
        LogCapture logs;
        Settings s(dir.path());
        s.setInt("best", 6);
        EXPECT_TRUE(s.flush());
        // What follows the << is evaluated only if the check fails, so the first line is not asked
        // for when the list is empty.
        EXPECT_TRUE(logs.lines().empty()) << logs.lines()[0];
        EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"settings.json"});
        EXPECT_EQ(Settings(dir.path()).getInt("best", 0), 6);
        // Had the save written through the link, its JSON would be here instead.
        EXPECT_EQ(readFile(other / "file"), "untouched");
    }
    ::alarm(0);
}

// A save that fails at any step leaves the old file (or, once renamed, the new one), no
// temporary file, and tries again at the next flush.
TEST(Settings, SaveFailingAtEachStepKeepsAWholeFileAndRetries) {
    using Step = Settings::SaveStep;
    // The steps are listed in the order a save takes them; only SyncFolder comes after the rename.
    for (const Step failing :
         {Step::Create, Step::Write, Step::Sync, Step::Close, Step::Rename, Step::SyncFolder}) {
        SCOPED_TRACE(static_cast<int>(failing));
        TempDir dir;
        writeFile(dir / "settings.json", R"({"best": 5})");
        bool fail = true;
        Settings::Io io;
        // Returning false makes that step fail. The flag is captured by reference, so clearing it
        // below mends the same store for its second try.
        io.beforeStep = [&](Step step) { return !(fail && step == failing); };
        int saved = 0;  // told only of saves that reached the disk whole
        io.saved = [&] { ++saved; };
        LogCapture logs;
        Settings s(dir.path(), io);
        s.setInt("best", 6);
        EXPECT_FALSE(s.flush());
        // Even when only the folder sync fails and the new file is in place, the save is not
        // reported as done.
        EXPECT_EQ(saved, 0);
        EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"settings.json"});
        // Up to and including a failed rename the old value 5 stands; when syncing the folder
        // fails, the new file already has the name, so 6 is read.
        EXPECT_EQ(fileJson(dir / "settings.json")["best"], failing == Step::SyncFolder ? 6 : 5);
        ASSERT_EQ(logs.lines().size(), 1u);
        EXPECT_NE(logs.lines()[0].find("cannot save"), std::string::npos);
        fail = false;
        // The failed save left the store dirty, so the same call now saves without the value being
        // set again.
        EXPECT_TRUE(s.flush());
        EXPECT_EQ(fileJson(dir / "settings.json")["best"], 6);
        EXPECT_EQ(saved, 1);
        EXPECT_TRUE(s.flush());  // nothing changed: no save
        EXPECT_EQ(saved, 1);
    }
}

TEST(Settings, NestingUpToTheLimitLoadsAndDeeperIsDamaged) {
    // The object itself is the first level.
    auto nested = [](int levels) {
        // The object counts as one level, so 64 levels are the object and 63 arrays. With fewer
        // than 2 levels there would be no value after "deep" and the text would not be JSON.
        return R"({"best": 3, "deep": )" + std::string(levels - 1, '[') +
               std::string(levels - 1, ']') + "}";
    };
    {
        TempDir dir;
        writeFile(dir / "settings.json", nested(64));
        LogCapture logs;
        Settings s(dir.path());
        EXPECT_EQ(s.getInt("best", 0), 3);
        EXPECT_TRUE(logs.lines().empty());
    }
    TempDir dir;
    writeFile(dir / "settings.json", nested(65));
    LogCapture logs;
    Settings s(dir.path());
    // The file is refused as a whole: "best" stands before the deep part and still reads as the
    // default.
    EXPECT_EQ(s.getInt("best", 0), 0);
    ASSERT_EQ(logs.lines().size(), 1u);
    EXPECT_NE(logs.lines()[0].find("nested deeper than 64 levels"), std::string::npos)
        << logs.lines()[0];
}

// Bytes of a damaged file or of a key reach the log escaped, so a line stays one line of text.
TEST(Settings, BytesFromTheFileAreEscapedInTheLog) {
    {
        TempDir dir;
        // The line holds an invalid byte, a control byte, the terminal sequence that clears the
        // screen, and a newline; printed raw, they would garble or split the log.
        writeFile(dir / "settings.json", "{\"a\": \xff\x01\x1b[2J\n}");
        LogCapture logs;
        Settings s(dir.path());
        ASSERT_EQ(logs.lines().size(), 1u);
        EXPECT_TRUE(isPrintableAscii(logs.lines()[0])) << logs.lines()[0];
        EXPECT_NE(logs.lines()[0].find("\\xff"), std::string::npos) << logs.lines()[0];
    }
    TempDir dir;
    // This file is valid: the escapes are JSON's own and decode to a key with a real newline, an
    // escape character and an accented letter of two UTF-8 bytes, which the lookup below spells
    // out.
    writeFile(dir / "settings.json", "{\"bad\\nkey\\u001b\\u00e9\": \"text\"}");
    LogCapture logs;
    Settings s(dir.path());
    EXPECT_EQ(s.getInt("bad\nkey\x1b\xc3\xa9", 4), 4);
    ASSERT_EQ(logs.lines().size(), 1u);
    EXPECT_TRUE(isPrintableAscii(logs.lines()[0])) << logs.lines()[0];
    // Escaping goes byte by byte, so the accented letter appears as \xc3\xa9 and the newline as
    // \x0a.
    EXPECT_NE(logs.lines()[0].find("bad\\x0akey\\x1b\\xc3\\xa9"), std::string::npos)
        << logs.lines()[0];
}
