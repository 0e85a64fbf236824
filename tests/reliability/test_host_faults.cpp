// The host binary under faults from outside: a settings file it may not read, a second host on
// the same folder, and a long headless run that must stay small and stop on a signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/Processes.h"
#include "support/files_test_util.h"

#ifdef BK_HOST_BINARY

namespace {

using bk::testing::Finished;
using bk::testing::listFolder;
using bk::testing::readFile;
using bk::testing::TempDir;
using bk::testing::Watch;
using bk::testing::writeFile;
using namespace std::chrono_literals;

// Presses the demo's button (90, 360) `times` times from frame 10 on; each press counts up the
// setting "demoPresses" and sends the message "demoPressed".
std::string pressScript(int times) {
    std::string script;
    for (int i = 0; i < times; ++i) {
        const int frame = 10 + 6 * i;
        script += std::to_string(frame) + " down 0 90 360\n" + std::to_string(frame + 2) +
                  " up 0 90 360\n";
    }
    return script;
}

// A host process that is killed if the test leaves before it ended.
class Host {
public:
    Host(const std::vector<std::string>& args, const std::string& folder,
         const std::map<std::string, std::string>& env = {},
         std::optional<bk::testing::User> user = std::nullopt, rlim_t maxFileBytes = 0,
         const std::string& binary = BK_HOST_BINARY)
        : process_(bk::testing::startProcess(binary, args, folder + "/stdout.txt",
                                             folder + "/stderr.txt", env, user, maxFileBytes)),
          folder_(folder) {}
    ~Host() {
        if (process_.started() && !finished_) {
            ::kill(process_.pid, SIGKILL);
            bk::testing::waitFor(process_.pid, {});
        }
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    pid_t pid() const { return process_.pid; }
    bool started() const { return process_.started(); }
    Finished wait(const Watch& watch = {}) {
        finished_ = true;
        return bk::testing::waitFor(process_.pid, watch);
    }
    std::string err() const { return readFile(folder_ + "/stderr.txt"); }

private:
    bk::testing::HostProcess process_;
    std::string folder_;
    bool finished_ = false;
};

nlohmann::json settingsIn(const std::string& folder) {
    return nlohmann::json::parse(readFile(folder + "/settings.json"), nullptr, false);
}

// The demo's press count saved in `folder`, -1 without a readable settings.json.
int pressesIn(const std::string& folder) {
    const nlohmann::json saved = settingsIn(folder);
    return saved.is_object() ? saved.value("demoPresses", 0) : -1;
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

bool isOneLine(const std::string& text) {
    return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

// The host binary as `user` can start it: the build's own, or a copy in `folder` when the
// build sits where that user cannot enter (a clone in a private home folder).
std::string hostBinaryFor(const std::optional<bk::testing::User>& user, const std::string& folder) {
    if (!user) return BK_HOST_BINARY;
    const Finished reach = bk::testing::runInChild(
        [] { return ::access(BK_HOST_BINARY, X_OK) == 0 ? 0 : 1; }, {10s, 0}, user);
    if (reach.exited && reach.code == 0) return BK_HOST_BINARY;
    const std::string copy = folder + "/brakkel";
    std::filesystem::copy_file(BK_HOST_BINARY, copy);
    ::chmod(copy.c_str(), 0755);
    return copy;
}

// A settings.json the host cannot read stays as it is, whatever the run does: `make` puts it in
// place, and the host runs as `user` when one is given.
void expectUnreadableSettingsLeftAlone(const std::function<void(const std::string& file)>& make,
                                       const std::optional<bk::testing::User>& user) {
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    std::filesystem::create_directory(dir / "data");
    ASSERT_EQ(::chmod((dir / "data").c_str(), 0777), 0);
    const std::string file = dir / "data/settings.json";
    make(file);
    if (::testing::Test::HasFatalFailure()) return;
    const auto type = std::filesystem::symlink_status(file).type();
    const std::string before = type == std::filesystem::file_type::regular ? readFile(file) : "";
    writeFile(dir / "press.txt", pressScript(2));

    Host host({"--headless", "--scene", "demo", "--frames", "40", "--input", dir / "press.txt",
               "--data", dir / "data", "--log", dir / "log.txt"},
              dir.path(), {}, user, 0, hostBinaryFor(user, dir.path()));
    const Finished done = host.wait({60s, 0});
    ASSERT_TRUE(done.exited) << done.why;
    EXPECT_EQ(done.code, 0) << host.err();
    const std::string log = readFile(dir / "log.txt");
    EXPECT_EQ(count(log, "settings: cannot read " + file), 1u) << log;
    EXPECT_EQ(listFolder(dir / "data"),
              (std::vector<std::string>{"brakkel.lock", "settings.json"}));
    EXPECT_EQ(std::filesystem::symlink_status(file).type(), type);
    if (!before.empty()) {
        EXPECT_EQ(readFile(file), before);
    }
}

TEST(Reliability, HostLeavesASettingsLinkLoopAlone) {
    expectUnreadableSettingsLeftAlone(
        [](const std::string& file) { ASSERT_EQ(::symlink(file.c_str(), file.c_str()), 0); },
        std::nullopt);
}

// Only root can make a file that belongs to someone else; the host then runs as a third user,
// one that may write in the folder but not read the file.
TEST(Reliability, HostLeavesASettingsFileOfAnotherUserAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a file owned by another user";
    const bk::testing::User runner =
        bk::testing::unprivilegedUser().value_or(bk::testing::User{54321, 54321});
    expectUnreadableSettingsLeftAlone(
        [&](const std::string& file) {
            writeFile(file, R"({"demoPresses": 40, "coins": 900})");
            ASSERT_EQ(::chown(file.c_str(), runner.uid + 1, runner.gid + 1), 0);
            ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
        },
        runner);
}

// A write cut short fails as a write, whatever cut it: one line names the output and says why,
// no part of it is left in `folder`, and the run's settings are saved all the same. `wrapper`
// starts the host (prlimit), or it starts as it is.
struct CutShort {
    std::vector<std::string> output;
    std::string file;    // the output that cannot be written whole
    std::string reason;  // what the line says of it
    std::string folder;  // where nothing of it may be left ("": a device)
    std::vector<std::string> wrapper;
};

void expectAWriteCutShortToFailAsAWrite(const CutShort& c, const TempDir& dir) {
    if (!c.folder.empty()) std::filesystem::create_directories(c.folder);
    const std::string data = dir / "data", log = dir / "log.txt";
    std::filesystem::remove_all(data);
    writeFile(dir / "press.txt", pressScript(2));
    std::vector<std::string> args = c.wrapper;
    args.insert(args.end(), {"--headless", "--scene", "demo", "--frames", "40", "--input",
                             dir / "press.txt", "--data", data, "--log", log});
    args.insert(args.end(), c.output.begin(), c.output.end());
    Host host(args, dir.path(), {}, std::nullopt, 0,
              c.wrapper.empty() ? BK_HOST_BINARY : "/usr/bin/prlimit");
    const Finished done = host.wait({60s, 0});
    ASSERT_TRUE(done.exited) << "ended by signal " << done.code << " " << done.why;
    EXPECT_EQ(done.code, 1) << host.err();
    EXPECT_TRUE(isOneLine(host.err())) << host.err();
    EXPECT_EQ(host.err().rfind("brakkel: " + c.output[0] + ": cannot write '" + c.file + "' (", 0),
              0u)
        << host.err();
    EXPECT_NE(host.err().find(c.reason), std::string::npos) << host.err();
    EXPECT_EQ(readFile(log).find("written to"), std::string::npos);
    if (!c.folder.empty()) {
        for (const std::string& name : listFolder(c.folder)) ADD_FAILURE() << name << " was left";
    }
    EXPECT_EQ(pressesIn(data), 2);
}

// The demo's picture is about 150 kB; the log, the press script and the settings far less. The
// file-size limit would end the process with SIGXFSZ, were it not ignored.
TEST(Reliability, AWriteCutShortByTheFileSizeLimitFailsAsAWrite) {
    TempDir dir;
    for (const CutShort& c : {
             CutShort{{"--shot", "-1:" + dir / "out/shot.png"},
                      dir / "out/shot.png",
                      std::strerror(EFBIG),
                      dir / "out",
                      {"--fsize=60000", BK_HOST_BINARY}},
             CutShort{{"--messages", "/dev/full"}, "/dev/full", std::strerror(ENOSPC), "", {}},
         }) {
        SCOPED_TRACE(c.output[0] + " " + c.output[1]);
        expectAWriteCutShortToFailAsAWrite(c, dir);
    }
}

// A small tmpfs mounted over a folder while it lives: a disk that fills up for real.
class SmallDisk {
public:
    SmallDisk(const std::string& folder, const char* size) : folder_(folder) {
        std::filesystem::create_directories(folder);
        const std::string options = std::string("size=") + size;
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            why_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }

private:
    std::string folder_;
    std::string why_;
    bool mounted_ = false;
};

TEST(Reliability, AWriteCutShortByAFullDiskFailsAsAWrite) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small disk (a tmpfs) needs root";
    TempDir dir;
    SmallDisk disk(dir / "disk", "64k");
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    expectAWriteCutShortToFailAsAWrite({{"--shot", "-1:" + dir / "disk/shot.png"},
                                        dir / "disk/shot.png",
                                        std::strerror(ENOSPC),
                                        dir / "disk",
                                        {}},
                                       dir);
}

// An output named on the command line never writes over a file of the data folder, by any
// spelling or link, the file there yet or not: the run stops before anything is opened, and the
// saved coins stay.
TEST(Reliability, AnOutputNeverNamesAFileOfTheDataFolder) {
    TempDir dir;
    const std::string data = dir / "data";
    std::filesystem::create_directory(data);
    const std::string saved = R"({"coins": 900})";
    writeFile(data + "/settings.json", saved);
    const auto link = [&](const std::string& name, const std::string& to) {
        ASSERT_EQ(::symlink(to.c_str(), (dir / name).c_str()), 0);
    };
    link("link.txt", data + "/settings.json");
    link("to-data", data);
    // Links to files the data folder does not hold yet, by either kind of path.
    link("tmp-link", data + "/settings.json.tmp");
    link("window-link", "data/window.json");
    link("share-link", "to-data/share.jpg");
    link("links-link", "window-link");  // to window.json through another link
    std::filesystem::create_directory(dir / "sub");
    ASSERT_EQ(::symlink("../data/share.jpg.partial", (dir / "sub/partial-link").c_str()), 0);
    struct Case {
        std::vector<std::string> output;
        const char* file;
    };
    const std::vector<Case> cases = {
        {{"--log", data + "/settings.json"}, "settings.json"},
        {{"--shot", "-1:" + data + "/settings.json"}, "settings.json"},
        {{"--record", data + "/./window.json"}, "window.json"},
        {{"--messages", dir / "data/../data/brakkel.lock"}, "brakkel.lock"},
        {{"--log", data + "/settings.json.tmp"}, "settings.json.tmp"},
        {{"--shot", "3:" + data + "/share.jpg"}, "share.jpg"},
        {{"--record", data + "/scores.json"}, "scores.json"},
        {{"--log", dir / "link.txt"}, "settings.json"},
        {{"--shot", "-1:" + dir / "to-data/settings.json"}, "settings.json"},
        {{"--log", dir / "tmp-link"}, "settings.json.tmp"},
        {{"--record", dir / "window-link"}, "window.json"},
        {{"--messages", dir / "share-link"}, "share.jpg"},
        {{"--log", dir / "links-link"}, "window.json"},
        {{"--shot", "-1:" + dir / "sub/partial-link"}, "share.jpg.partial"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output[0] + " " + c.output[1]);
        std::vector<std::string> args = {"--headless", "--scene", "demo", "--frames",
                                         "5",          "--data",  data};
        args.insert(args.end(), c.output.begin(), c.output.end());
        Host host(args, dir.path());
        const Finished done = host.wait({30s, 0});
        ASSERT_TRUE(done.exited) << done.why;
        EXPECT_EQ(done.code, 2);
        EXPECT_TRUE(isOneLine(host.err())) << host.err();
        EXPECT_NE(host.err().find("the data folder's " + std::string(c.file)), std::string::npos)
            << host.err();
        EXPECT_EQ(readFile(data + "/settings.json"), saved);
        EXPECT_EQ(listFolder(data), std::vector<std::string>{"settings.json"});
    }
    // The default folder too.
    TempDir home;
    Host host({"--headless", "--scene", "demo", "--frames", "5", "--log",
               home / "xdg/brakkel/settings.json"},
              dir.path(), {{"XDG_DATA_HOME", home / "xdg"}});
    const Finished done = host.wait({30s, 0});
    ASSERT_TRUE(done.exited) << done.why;
    EXPECT_EQ(done.code, 2) << host.err();
}

// An output is made in the folder that was checked at the start, whatever its path names by the
// time it is written: a folder swapped for a link to the data folder meanwhile leaves the data
// folder's files alone.
TEST(Reliability, AnOutputIsWrittenWhereItWasChecked) {
    TempDir dir;
    const std::string data = dir / "data";
    std::filesystem::create_directory(data);
    std::filesystem::create_directory(dir / "out");
    const std::string saved = R"({"coins": 900})";
    writeFile(data + "/settings.json", saved);
    Host host({"--headless", "--scene", "demo", "--frames", "1000000000", "--shot",
               "-1:" + dir / "out/settings.json", "--record", dir / "out/window.json", "--data",
               data, "--log", dir / "log.txt"},
              dir.path());
    ASSERT_TRUE(bk::testing::waitUntil(
        host.pid(),
        [&] { return readFile(dir / "log.txt").find("renderer:") != std::string::npos; }, 60s))
        << host.err();
    std::filesystem::rename(dir / "out", dir / "checked");
    ASSERT_EQ(::symlink(data.c_str(), (dir / "out").c_str()), 0);
    ASSERT_EQ(::kill(host.pid(), SIGTERM), 0);
    const Finished done = host.wait({30s, 0});
    ASSERT_TRUE(done.exited) << done.why;
    EXPECT_EQ(done.code, 0) << host.err();
    EXPECT_EQ(readFile(data + "/settings.json").substr(0, 40), saved);
    EXPECT_EQ(listFolder(data), (std::vector<std::string>{"brakkel.lock", "settings.json"}));
    EXPECT_EQ(readFile(dir / "checked/settings.json").substr(0, 4), "\x89PNG");
    EXPECT_EQ(readFile(dir / "checked/window.json").rfind("# frame", 0), 0u);
}

// What is not a regular file is refused at once, never waited on: a FIFO without a peer as any
// file, a device or an oversized file as the touch script.
TEST(Reliability, FilesThatAreNotPlainAreRefusedWithoutBlocking) {
    TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string huge = dir / "huge.txt";
    writeFile(huge, "");
    ASSERT_EQ(::truncate(huge.c_str(), 65 * 1024 * 1024), 0);  // sparse: nothing on disk
    // A link is refused wherever it points: what it names can change after the check.
    writeFile(dir / "plain.png", "");
    ASSERT_EQ(::symlink((dir / "plain.png").c_str(), (dir / "link").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "nowhere/x").c_str(), (dir / "dangling").c_str()), 0);
    struct Case {
        std::vector<std::string> option;
        const char* why;
    };
    const std::vector<Case> cases = {
        {{"--input", fifo}, "not a regular file"},
        {{"--input", "/dev/zero"}, "not a regular file"},
        {{"--input", huge}, "larger than 64 MiB"},
        {{"--record", fifo}, "not a regular file"},
        {{"--log", fifo}, "not a regular file"},
        {{"--messages", fifo}, "not a regular file"},
        {{"--shot", "-1:" + fifo}, "not a regular file"},
        {{"--shot", "-1:/dev/null"}, "not a regular file"},
        {{"--shot", "-1:" + dir / "link"}, "a symbolic link"},
        {{"--log", dir / "link"}, "a symbolic link"},
        {{"--record", dir / "dangling"}, "a symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option[0] + " " + c.option[1]);
        std::vector<std::string> args = {"--headless", "--scene", "demo",      "--frames",
                                         "5",          "--data",  dir / "data"};
        args.insert(args.end(), c.option.begin(), c.option.end());
        Host host(args, dir.path());
        const Finished done = host.wait({20s, 0});
        ASSERT_TRUE(done.exited) << done.why;
        EXPECT_EQ(done.code, 2);
        EXPECT_TRUE(isOneLine(host.err())) << host.err();
        EXPECT_NE(host.err().find(c.why), std::string::npos) << host.err();
    }
}

// The data folder's own files are read only when they are regular files of a sane size: a FIFO
// or a device in the place of one never holds up the start nor fills the memory; the log says why
// the file was passed over. (A window run: only a window reads these.)
TEST(Reliability, DataFolderFilesThatAreNotPlainArePassedOver) {
    struct Case {
        const char* name;
        std::function<void(const std::string& file)> make;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"a FIFO", [](const std::string& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); }, "a FIFO"},
        {"a link to /dev/zero",
         [](const std::string& f) { ASSERT_EQ(::symlink("/dev/zero", f.c_str()), 0); }, "a device"},
        {"2 MiB",
         [](const std::string& f) {
             writeFile(f, "{}");
             std::filesystem::resize_file(f, 2u << 20);
         },
         "larger than"},
    };
    for (const char* file : {"links.json", "window.json"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(file) + " as " + c.name);
            TempDir dir;
            const std::string data = dir / "data";
            std::filesystem::create_directory(data);
            c.make(data + "/" + file);
            Host host(
                {"--scene", "demo", "--frames", "10", "--data", data, "--log", dir / "log.txt"},
                dir.path(), {{"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}});
            const Finished done = host.wait({30s, 512 * 1024});
            if (done.exited && done.code == 2 && host.err().find("window") != std::string::npos)
                GTEST_SKIP() << "no offscreen window here: " << host.err();
            if (!done.exited) {
                ADD_FAILURE() << done.why;
                continue;
            }
            EXPECT_EQ(done.code, 0) << host.err();
            const std::string log = readFile(dir / "log.txt");
            const auto told = log.find(data + "/" + file);
            if (told == std::string::npos) {
                ADD_FAILURE() << "the log does not name " << file << ":\n" << log;
                continue;
            }
            const std::string line = log.substr(told, log.find('\n', told) - told);
            EXPECT_NE(line.find(c.why), std::string::npos) << line;
        }
    }
}

// A save that fails to the end of the run (a full disk) fails the run and says why on standard
// error, not only in the log; the settings saved before stay whole.
TEST(Reliability, ASaveThatFailsToTheEndFailsTheRun) {
    TempDir dir;
    std::filesystem::create_directory(dir / "data");
    // Larger than the disk allows, so every save of it fails; the error line fits.
    const std::string saved =
        R"({"demoPresses": 4, "padding": ")" + std::string(2000, 'x') + R"("})";
    writeFile(dir / "data/settings.json", saved);
    writeFile(dir / "press.txt", pressScript(1));
    Host host({"--headless", "--scene", "demo", "--frames", "40", "--input", dir / "press.txt",
               "--data", dir / "data", "--log", "/dev/null"},
              dir.path(), {}, std::nullopt, 1024);
    const Finished done = host.wait({60s, 0});
    ASSERT_TRUE(done.exited) << done.why;
    EXPECT_EQ(done.code, 1);
    EXPECT_TRUE(isOneLine(host.err())) << host.err();
    EXPECT_EQ(host.err().rfind(
                  "brakkel: cannot save the settings in " + dir / "data" + "/settings.json (", 0),
              0u)
        << host.err();
    EXPECT_NE(host.err().find(std::strerror(EFBIG)), std::string::npos) << host.err();
    EXPECT_EQ(readFile(dir / "data/settings.json"), saved);
}

// Without its lock the folder is not safe to save in: with --data the run refuses, on the
// default folder its settings stay in memory. Either way the file is left as it was.
TEST(Reliability, AFolderThatCannotBeLockedIsNotSavedIn) {
    for (const bool explicitFolder : {true, false}) {
        SCOPED_TRACE(explicitFolder ? "--data" : "the default folder");
        TempDir dir;
        const std::string data = dir / "xdg/brakkel";
        std::filesystem::create_directories(data + "/brakkel.lock");  // a folder: no lock file
        writeFile(data + "/settings.json", R"({"demoPresses": 4})");
        writeFile(dir / "press.txt", pressScript(2));
        std::vector<std::string> args = {"--headless",      "--scene", "demo",
                                         "--frames",        "40",      "--input",
                                         dir / "press.txt", "--log",   dir / "log.txt"};
        if (explicitFolder) args.insert(args.end(), {"--data", data});
        Host host(args, dir.path(), {{"XDG_DATA_HOME", dir / "xdg"}});
        const Finished done = host.wait({60s, 0});
        ASSERT_TRUE(done.exited) << done.why;
        if (explicitFolder) {
            EXPECT_EQ(done.code, 2);
            EXPECT_TRUE(isOneLine(host.err())) << host.err();
            EXPECT_EQ(host.err().rfind("brakkel: --data: cannot lock the folder '" + data + "'", 0),
                      0u)
                << host.err();
        } else {
            EXPECT_EQ(done.code, 0) << host.err();
            EXPECT_EQ(count(readFile(dir / "log.txt"), "cannot lock " + data), 1u);
        }
        EXPECT_EQ(pressesIn(data), 4);
    }
}

// The first host on a folder keeps it; a second never writes over the first's file. Given the
// folder with --data, it refuses; on the default folder it runs with its settings in memory.
TEST(Reliability, SecondHostOnOneFolderNeverWritesOverTheFirst) {
    for (const bool explicitFolder : {true, false}) {
        SCOPED_TRACE(explicitFolder ? "--data" : "the default folder");
        TempDir dir;
        const std::string data = explicitFolder ? dir / "data" : dir / "xdg/brakkel";
        std::map<std::string, std::string> env;
        std::vector<std::string> where;
        if (explicitFolder) {
            where = {"--data", data};
        } else {
            env["XDG_DATA_HOME"] = dir / "xdg";
        }
        writeFile(dir / "one.txt", pressScript(1));
        writeFile(dir / "three.txt", pressScript(3));
        TempDir firstDir, secondDir;

        std::vector<std::string> args = {"--headless",    "--scene",   "demo",
                                         "--frames",      "100000000", "--input",
                                         dir / "one.txt", "--log",     dir / "first.log"};
        args.insert(args.end(), where.begin(), where.end());
        Host first(args, firstDir.path(), env);
        ASSERT_TRUE(first.started());
        ASSERT_TRUE(bk::testing::waitUntil(
            first.pid(), [&] { return pressesIn(data) == 1; }, 60s))
            << readFile(dir / "first.log");

        args = {"--headless", "--scene",         "demo",  "--frames",        "40",
                "--input",    dir / "three.txt", "--log", dir / "second.log"};
        args.insert(args.end(), where.begin(), where.end());
        Host second(args, secondDir.path(), env);
        const Finished secondDone = second.wait({60s, 0});
        ASSERT_TRUE(secondDone.exited);
        if (explicitFolder) {
            EXPECT_EQ(secondDone.code, 2);
            EXPECT_TRUE(isOneLine(second.err())) << second.err();
            EXPECT_NE(second.err().find("brakkel: --data: the folder '" + data +
                                        "' is in use by another brakkel"),
                      std::string::npos)
                << second.err();
        } else {
            EXPECT_EQ(secondDone.code, 0) << second.err();
            const std::string log = readFile(dir / "second.log");
            EXPECT_EQ(count(log, "in use by another brakkel"), 1u) << log;
        }
        EXPECT_EQ(pressesIn(data), 1);

        ASSERT_EQ(::kill(first.pid(), SIGTERM), 0);
        const Finished firstDone = first.wait({20s, 0});
        ASSERT_TRUE(firstDone.exited) << firstDone.why;
        EXPECT_EQ(firstDone.code, 0) << first.err();
        EXPECT_EQ(pressesIn(data), 1);
    }
}

// The long run's environment. On a 64 x 96 frame, waking all of llvmpipe's rasterizer threads
// after every frame is most of the cost; two keep the driver threaded (its queue is what grew)
// at a third of the time. The sanitizer's quarantine keeps freed memory on purpose; a small one
// leaves the peak to the program itself.
std::map<std::string, std::string> longRunEnvironment() {
    std::map<std::string, std::string> env = {{"LP_NUM_THREADS", "2"}};
    if (bk::testing::kSanitized) {
        const char* options = std::getenv("ASAN_OPTIONS");
        env["ASAN_OPTIONS"] = (options && *options ? std::string(options) + ":" : std::string()) +
                              "quarantine_size_mb=16";
    }
    return env;
}

// Every drawn headless frame is finished before the next, so memory stays flat however long the
// run, and a signal ends it after the current frame with the settings saved. (A sanitized
// build draws fewer frames: a frame costs about twice as much there.)
TEST(Reliability, LongHeadlessRunStaysSmallAndStopsOnASignal) {
    constexpr long kMaxPeakKiB = (bk::testing::kSanitized ? 384 : 256) * 1024;
    struct Case {
        int signal;
        long frames;
    };
    for (const Case& c :
         {Case{SIGTERM, bk::testing::kSanitized ? 6000 : 20000}, Case{SIGINT, 30}}) {
        SCOPED_TRACE(c.signal == SIGTERM ? "SIGTERM" : "SIGINT");
        TempDir dir;
        const std::string shot = dir / "shot.png";
        const std::string written = "host: frame " + std::to_string(c.frames) + " written to";
        Host host({"--headless", "--scene", "main", "--seed", "11", "--size", "64x96", "--frames",
                   "1000000000", "--shot", std::to_string(c.frames) + ":" + shot, "--data",
                   dir / "data", "--log", dir / "log.txt"},
                  dir.path(), longRunEnvironment());
        ASSERT_TRUE(host.started());
        bool tooBig = false;
        const bool reached = bk::testing::waitUntil(
            host.pid(),
            [&] {
                tooBig = bk::testing::residentKiB(host.pid()) > kMaxPeakKiB;
                return tooBig || readFile(dir / "log.txt").find(written) != std::string::npos;
            },
            280s);
        ASSERT_FALSE(tooBig) << "resident memory beyond " << kMaxPeakKiB / 1024 << " MiB";
        ASSERT_TRUE(reached) << readFile(dir / "log.txt");

        const auto signalled = std::chrono::steady_clock::now();
        ASSERT_EQ(::kill(host.pid(), c.signal), 0);
        const Finished done = host.wait({10s, 0});
        const double stopSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
        ASSERT_TRUE(done.exited) << "did not stop after the signal: " << done.why;
        EXPECT_EQ(done.code, 0) << host.err();
        EXPECT_LT(done.peakKiB, kMaxPeakKiB);
        const std::string log = readFile(dir / "log.txt");
        EXPECT_NE(log.find(c.signal == SIGTERM ? "SIGTERM, stopping" : "SIGINT, stopping"),
                  std::string::npos)
            << log.substr(log.size() > 400 ? log.size() - 400 : 0);
        EXPECT_NE(log.find("host: stopped after frame"), std::string::npos);
        EXPECT_TRUE(settingsIn(dir / "data").is_object());
        std::printf("%ld frames: peak %ld KiB, stopped %.3f s after the signal\n", c.frames,
                    done.peakKiB, stopSeconds);
        RecordProperty(c.signal == SIGTERM ? "peak_kib" : "peak_kib_short", done.peakKiB);
    }
}

}  // namespace

#endif  // BK_HOST_BINARY
