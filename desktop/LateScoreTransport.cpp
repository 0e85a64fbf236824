/*
 * Queues score requests until open() and from then on passes them to a transport taken from a
 * shared module. Requests made earlier wait in held_; open() replays them through send(), which
 * forwards them or, with no transport, puts their callbacks in refused_. The next pump() answers
 * those with why_ as the error, so a refused request is never answered from inside send().
 */
#include "LateScoreTransport.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "bk/Log.h"
#include "http/HttpModule.h"

namespace bk::host {

LateScoreTransport::LateScoreTransport(Loader load) : load_(std::move(load)) {}

void LateScoreTransport::open() {
    if (opened_) return;
    opened_ = true;
    transport_ = load_ ? load_(why_) : nullptr;
    if (!transport_) {
        if (why_.empty()) why_ = "no transport";
        bk::log("scores: no way to the service (%s); runs are kept on this device", why_.c_str());
    }
    // opened_ is already true here, so send() forwards or refuses each request, in the order they
    // came, instead of holding it again.
    std::vector<Held> held;
    held.swap(held_);
    for (Held& h : held) send(h.service, std::move(h.request), std::move(h.done));
}

void LateScoreTransport::send(const std::string& service, ScoreRequest request, Done done) {
    if (!opened_) {
        held_.push_back({service, std::move(request), std::move(done)});
    } else if (transport_) {
        transport_->send(service, std::move(request), std::move(done));
    } else {
        refused_.push_back(std::move(done));
    }
}

void LateScoreTransport::pump() {
    if (transport_) transport_->pump();
    // Swapped out first: a callback that sends again adds to refused_, not to the list being
    // walked, and is answered at the next pump.
    std::vector<Done> refused;
    refused.swap(refused_);
    ScoreAnswer answer;
    answer.error = why_;
    for (Done& done : refused) done(answer);
}

namespace {

std::string programFolder() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    // readlink() writes no terminating zero, so the length comes from n.
    const std::string program(path, static_cast<std::size_t>(n));
    const std::size_t slash = program.rfind('/');
    return slash == std::string::npos ? std::string() : program.substr(0, slash + 1);
}

}  // namespace

std::unique_ptr<ScoreTransport> loadHttpScoreTransport(std::string& why) {
    const std::string folder = programFolder();
    if (folder.empty()) {
        why = "cannot tell where the program is";
        return nullptr;
    }
    why.clear();
    for (const std::string& file :
         {folder + kHttpModuleFile, folder + "../lib/brakkel/" + kHttpModuleFile}) {
        // A missing file moves on to the next place; one that is there but does not load ends the
        // search.
        if (::access(file.c_str(), F_OK) != 0) continue;
        // Kept to the end: its threads and the transport's code live in it.
        void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            const char* error = dlerror();
            why = error ? error : file;
            return nullptr;
        }
        using Entry = ScoreTransport* (*)();
        auto entry = reinterpret_cast<Entry>(dlsym(module, kHttpModuleEntry));
        if (!entry) {
            why = file + " has no " + kHttpModuleEntry;
            return nullptr;
        }
        return std::unique_ptr<ScoreTransport>(entry());
    }
    why = std::string(kHttpModuleFile) + " is not beside " + folder;
    return nullptr;
}

}  // namespace bk::host
