#pragma once
// A throwaway PostgreSQL cluster for tests: initdb in a temporary folder, the server on a
// socket in that folder (no TCP port), run as an unprivileged user when we are root, stopped
// and deleted on destruction. If it cannot be made, `why()` says so and tests skip.
#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace bk::test {

class PgCluster {
public:
    PgCluster() { why_ = start(); }
    ~PgCluster() { stop(); }
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    bool up() const { return why_.empty(); }
    const std::string& why() const { return why_; }

    // The address of a new, empty database on the cluster.
    std::string freshDatabase() {
        const std::string name = "t" + std::to_string(++databases_);
        PGconn* admin = PQconnectdb(
            ("postgresql:///postgres?host=" + dir_.string() + "&port=5432&user=brakkel").c_str());
        PGresult* r = PQexec(admin, ("CREATE DATABASE " + name).c_str());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        PQfinish(admin);
        return ok ? address(name) : std::string();
    }

    std::string address(const std::string& database) const {
        return "postgresql:///" + database + "?host=" + dir_.string() + "&port=5432&user=brakkel";
    }

private:
    static std::string binaries() {
        std::error_code ec;
        std::string best;
        for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
            const std::filesystem::path bin = e.path() / "bin";
            if (std::filesystem::exists(bin / "initdb") &&
                std::filesystem::exists(bin / "postgres") && bin.string() > best)
                best = bin.string();
        }
        return best;
    }

    // Forks a child that drops to the unprivileged user and runs `args`; its output goes to
    // the log in the folder.
    pid_t spawn(const std::vector<std::string>& args) {
        // Everything the child needs is made before the fork.
        const std::string logPath = (dir_ / "log").string();
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid != 0) return pid;
        const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (log >= 0) {
            ::dup2(log, 1);
            ::dup2(log, 2);
        }
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(gid_) != 0 || ::setuid(uid_) != 0))
            ::_exit(126);
        // Set after the user change, which clears it: the server dies with the test.
        ::prctl(PR_SET_PDEATHSIG, SIGINT);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }

    static int waitFor(pid_t pid) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string start() {
        const std::string bin = binaries();
        if (bin.empty()) return "no PostgreSQL server binaries under /usr/lib/postgresql";
        std::string pattern = (std::filesystem::temp_directory_path() / "bk-pg-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return "cannot make a temporary folder";
        dir_ = pattern;
        uid_ = ::geteuid();
        gid_ = ::getegid();
        if (uid_ == 0) {
            // The server refuses to run as root.
            const passwd* pw = ::getpwnam("nobody");
            if (!pw) return "running as root and there is no user nobody to run PostgreSQL as";
            uid_ = pw->pw_uid;
            gid_ = pw->pw_gid;
            if (::chown(dir_.c_str(), uid_, gid_) != 0) return "cannot give the folder to nobody";
        }
        const std::string data = (dir_ / "data").string();
        if (waitFor(spawn({bin + "/initdb", "-D", data, "-U", "brakkel", "--auth=trust",
                           "--encoding=UTF8", "--no-locale", "--no-sync"})) != 0)
            return "initdb failed: " + logText();
        server_ = spawn({bin + "/postgres", "-D", data, "-k", dir_.string(), "-c",
                         "listen_addresses=", "-p", "5432", "-c", "fsync=off", "-c",
                         "max_connections=40"});
        const std::string probe = address("postgres");
        for (int i = 0; i < 300; ++i) {
            if (PQping(probe.c_str()) == PQPING_OK) return {};
            int status = 0;
            if (::waitpid(server_, &status, WNOHANG) == server_) {
                server_ = -1;
                return "the server stopped at start: " + logText();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return "the server did not answer within 30 s: " + logText();
    }

    void stop() {
        if (server_ > 0) {
            ::kill(server_, SIGINT);  // fast shutdown: ends sessions, then exits
            waitFor(server_);
            server_ = -1;
        }
        if (!dir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
        }
    }

    std::string logText() const {
        std::string text;
        if (FILE* f = std::fopen((dir_ / "log").c_str(), "r")) {
            char buf[4096];
            const std::size_t got = std::fread(buf, 1, sizeof buf, f);
            text.assign(buf, got);
            std::fclose(f);
        }
        return text;
    }

    std::filesystem::path dir_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    pid_t server_ = -1;
    int databases_ = 0;
    std::string why_;
};

}  // namespace bk::test
