// RunHost.h on small system programs: arguments arrive whole, the environment changes reach the
// child, output lands in its files, and an exit, a signal, the time limit and a program that
// cannot start are told apart.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

#include "support/RunHost.h"
#include "support/files_test_util.h"

namespace bk::testing {
namespace {

TEST(RunHost, ArgumentsEnvironmentAndOutputReachTheChildAsGiven) {
    TempDir dir;
    // Quotes and spaces in the output path check that it is used literally, as the arguments are.
    const std::string out = dir / "a \"b\" c's out.txt";
    // A shell would expand $HOME and the star; the expected output has both unchanged, so none may
    // come between.
    Launch echo{"/usr/bin/echo", {"two words", "it's", "$HOME", "*"}, {}, out, {}};
    ASSERT_TRUE(run(echo).ok());
    EXPECT_EQ(readFile(out), "two words it's $HOME *\n");

    ::setenv("BK_RUN_HOST_GONE", "x", 1);
    // BK_RUN_HOST_GONE is set in the test's own environment first, so its absence in the child
    // proves that nullopt removes an inherited variable.
    Launch env{"/usr/bin/env",
               {},
               {{"BK_RUN_HOST_SET", "a b"}, {"BK_RUN_HOST_GONE", std::nullopt}},
               out,
               {}};
    ASSERT_TRUE(run(env).ok());
    ::unsetenv("BK_RUN_HOST_GONE");
    const std::string seen = readFile(out);
    // The newlines on both sides demand a whole line, so a value cut at its space would not match.
    EXPECT_NE(seen.find("\nBK_RUN_HOST_SET=a b\n"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("BK_RUN_HOST_GONE"), std::string::npos) << seen;
    EXPECT_NE(seen.find("PATH="), std::string::npos) << "the rest is the test's own";

    // stderr apart, then into stdout's file.
    Launch missing{"/usr/bin/ls", {dir / "nothing here"}, {}, dir / "out.txt", dir / "err.txt"};
    const Ended apart = run(missing);
    // Only a nonzero code is asked for, since the exact number ls gives differs between systems.
    EXPECT_TRUE(apart.exited && apart.code != 0) << apart;
    EXPECT_EQ(readFile(dir / "out.txt"), "");
    EXPECT_NE(readFile(dir / "err.txt").find("nothing here"), std::string::npos);
    // An empty err path sends stderr to wherever stdout goes.
    missing.err.clear();
    run(missing);
    EXPECT_NE(readFile(dir / "out.txt").find("nothing here"), std::string::npos);
}

TEST(RunHost, ExitSignalTimeLimitAndNoStartAreToldApart) {
    using namespace std::chrono_literals;
    // A program that ends by itself with a nonzero code counts as started and exited, yet not as
    // ok.
    const Ended failed = run({"/usr/bin/false", {}, {}, {}, {}});
    EXPECT_TRUE(failed.started && failed.exited && !failed.timedOut) << failed;
    EXPECT_EQ(failed.code, 1);
    EXPECT_FALSE(failed.ok());

    // Process is used directly because the signal has to be sent while the child runs, which the
    // blocking run leaves no room for.
    Process sleeper({"/usr/bin/sleep", {"30"}, {}, {}, {}});
    ASSERT_TRUE(sleeper.started());
    sleeper.kill(SIGTERM);
    const Ended killed = sleeper.wait();
    EXPECT_FALSE(killed.exited);
    EXPECT_FALSE(killed.timedOut);
    EXPECT_EQ(killed.signal, SIGTERM);

    const Ended late = run({"/usr/bin/sleep", {"30"}, {}, {}, {}, 100ms});
    // A child stopped by the limit also ends by a signal, so timedOut is what separates it from
    // the SIGTERM case above.
    EXPECT_TRUE(late.timedOut) << late;
    EXPECT_FALSE(late.exited);
    EXPECT_EQ(late.signal, SIGKILL);

    const Ended none = run({"/nowhere/program", {}, {}, {}, {}});
    EXPECT_FALSE(none.started);
    // The reason for a failed start comes back in spawnError, apart from any exit code.
    EXPECT_EQ(none.spawnError, ENOENT);
}

}  // namespace
}  // namespace bk::testing
