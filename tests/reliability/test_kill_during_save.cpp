// Killing a process while it saves its settings, at each step of a save and at random moments:
// afterwards settings.json always parses, and no value went backwards or vanished.
// BK_RELIABILITY_KILLS sets the number of random kills (bench/soak runs hundreds).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>
#include <string>

#include "bk/Log.h"
#include "bk/Settings.h"
#include "support/Processes.h"
#include "support/files_test_util.h"

namespace {

using bk::Settings;
using bk::testing::listFolder;
using bk::testing::readFile;
using bk::testing::TempDir;
using bk::testing::writeFile;
using Step = Settings::SaveStep;

int randomKills() {
    const char* text = std::getenv("BK_RELIABILITY_KILLS");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 30;
}

// The child: counts up and saves, over and over, writing each run number whose save returned
// to `report`. With `killAt`, it dies before that step of its first save, after writing the
// step's number to `reached` (so a kill by the watch cannot pass for a kill at the step).
int saveForever(const std::string& folder, int report, std::optional<Step> killAt,
                int reached = -1) {
    bk::setLogSink([](const std::string&) {});
    Settings::Io io;
    if (killAt) {
        io.beforeStep = [step = *killAt, reached](Step next) {
            if (next != step) return true;
            const int number = static_cast<int>(next);
            if (::write(reached, &number, sizeof number) != sizeof number) ::_exit(5);
            ::raise(SIGKILL);
            return true;
        };
    }
    Settings s(folder, io);
    for (;;) {
        const int run = s.getInt("runs", 0) + 1;
        s.setInt("runs", run);
        s.setInt("coins", s.getInt("coins", 0) + 3);
        s.setBool("ship" + std::to_string(run % 7), true);  // keys that appear over time
        if (!s.flush()) return 3;
        if (report >= 0 && ::write(report, &run, sizeof run) != sizeof run) return 4;
    }
}

// What the file held after the last kill, which the next one must not lose.
class Ledger {
public:
    explicit Ledger(const std::string& folder) : folder_(folder) {}

    // `confirmed`: the highest run whose save had returned before the kill.
    void check(int confirmed, const std::string& when) {
        SCOPED_TRACE(when);
        const auto saved = nlohmann::json::parse(readFile(folder_ + "/settings.json"), nullptr,
                                                 /*allow_exceptions=*/false);
        ASSERT_TRUE(saved.is_object()) << readFile(folder_ + "/settings.json");
        const int runs = saved.value("runs", -1);
        EXPECT_GE(runs, runs_) << "the count went backwards";
        EXPECT_GE(runs, confirmed) << "a finished save was lost";
        EXPECT_EQ(saved.value("coins", -1), 3 * runs) << "half of one save and half of another";
        EXPECT_EQ(saved.value("note", ""), "kept as it is");
        for (const std::string& key : keys_) EXPECT_TRUE(saved.contains(key)) << key;
        for (const auto& [key, value] : saved.items()) keys_.insert(key);
        for (const std::string& name : listFolder(folder_))
            EXPECT_EQ(name.find(".broken-"), std::string::npos) << name;
        runs_ = runs;
    }
    int runs() const { return runs_; }

private:
    std::string folder_;
    int runs_ = 0;
    std::set<std::string> keys_;
};

TEST(Reliability, KillsDuringSavesLoseNothing) {
    TempDir dir;
    writeFile(dir / "settings.json", R"({"runs": 0, "coins": 0, "note": "kept as it is"})");
    Ledger ledger(dir.path());
    const bk::testing::Watch watch{std::chrono::seconds(30), 0};

    for (const Step step :
         {Step::Create, Step::Write, Step::Sync, Step::Close, Step::Rename, Step::SyncFolder}) {
        SCOPED_TRACE("step " + std::to_string(int(step)));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const auto done = bk::testing::runInChild(
            [&] {
                ::close(fds[0]);
                return saveForever(dir.path(), -1, step, fds[1]);
            },
            watch);
        ::close(fds[1]);
        int reached = -1;
        const bool told = ::read(fds[0], &reached, sizeof reached) == sizeof reached;
        ::close(fds[0]);
        ASSERT_FALSE(done.exited) << "exit " << done.code;
        ASSERT_FALSE(done.killedByWatch) << "the save never reached the step: " << done.why;
        ASSERT_TRUE(told && reached == int(step)) << "the save never reached the step";
        ASSERT_EQ(done.code, SIGKILL);
        ledger.check(ledger.runs(), "killed before step " + std::to_string(int(step)));
    }

    const int kills = randomKills();
    std::mt19937 random(20240901u);
    for (int round = 0; round < kills; ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            ::_exit(saveForever(dir.path(), fds[1], std::nullopt));
        }
        ::close(fds[1]);
        // Let it finish a few saves, then kill it somewhere in the middle of the next ones.
        const int savesFirst = std::uniform_int_distribution<int>(0, 6)(random);
        int confirmed = 0, run = 0;
        for (int n = 0; n < savesFirst && ::read(fds[0], &run, sizeof run) == sizeof run; ++n)
            confirmed = run;
        ::usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
        ::kill(pid, SIGKILL);
        const auto done = bk::testing::waitFor(pid, watch);
        while (::read(fds[0], &run, sizeof run) == sizeof run) confirmed = run;
        ::close(fds[0]);
        ASSERT_FALSE(done.exited) << "the saver stopped by itself with " << done.code;
        ledger.check(confirmed, "random kill " + std::to_string(round));
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(ledger.runs(), 0);
    RecordProperty("saves", ledger.runs());
}

}  // namespace
