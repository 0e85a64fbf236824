#pragma once
// A running brakkel-scores for the end-to-end tests: on `db` (a SQLite file or a postgresql://
// address), replaying with the built brakkel, `args` after the usual ones; up once it has
// printed its address, and killed (SIGKILL) when this goes. port() is 0 when it did not come up.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/RunHost.h"
#include "support/files_test_util.h"

namespace bk::test {

class ServiceProcess {
public:
    ServiceProcess(const std::string& db, const std::string& work, std::string out,
                   const std::vector<std::string>& args = {}, int port = 0)
        : out_(std::move(out)),
          process_(std::make_unique<bk::testing::Process>(launch(db, work, out_, args, port))) {
        const bool up = process_->waitUntil(
            [&] { return firstLine().find('\n') != std::string::npos; }, std::chrono::seconds(20));
        EXPECT_TRUE(up) << log();
        const std::string line = firstLine();
        port_ = up ? std::stoi(line.substr(line.rfind(':') + 1)) : 0;
    }

    // How it is started, for a test that runs it to its end itself.
    static bk::testing::Launch launch(const std::string& db, const std::string& work,
                                      const std::string& out,
                                      const std::vector<std::string>& args = {}, int port = 0) {
        bk::testing::Launch launch;
        launch.program = BK_SCORES_BINARY;
        launch.args = {"--db",         db,       "--port", std::to_string(port), "--verifier",
                       BK_HOST_BINARY, "--work", work};
        launch.args.insert(launch.args.end(), args.begin(), args.end());
        launch.out = out;
        launch.err = out + ".err";
        launch.limit = std::chrono::minutes(10);
        return launch;
    }

    int port() const { return port_; }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    // What it printed (its address) and what it logged.
    std::string firstLine() const { return bk::testing::readFile(out_); }
    std::string log() const { return bk::testing::readFile(out_ + ".err"); }
    bk::testing::Process& process() { return *process_; }

private:
    std::string out_;
    int port_ = 0;
    std::unique_ptr<bk::testing::Process> process_;
};

}  // namespace bk::test
