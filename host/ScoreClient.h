#pragma once
// The host's side of the score service (scores.json): the device's player, a ticket kept ready
// for each recorded scene, the runs played from a ticket sent through a lasting outbox, and the
// board screen's line (ScoreLink). Every request goes out through a ScoreTransport and every
// answer comes back in pump(), on the game's thread; no frame waits for the network.
//
//   ScoreClient client({dataDir, config.service, std::make_unique<HttpScoreTransport>()});
//   TicketedRuns runs(recorder, &client);   // the director's run listener
//   recorder kept: [&](RunRecord r) { store.keep(r); client.runEnded(r); }
//   each display frame: client.pump();
//
// The files, in the data folder's score-service/ (0700): player.json (the id and secret the
// service made, 0600; the secret is never logged), tickets.json (the tickets ready, so the
// first run after a start has one) and outbox/ (ScoreOutbox).
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RunRecord.h"
#include "RunRecorder.h"
#include "ScoreLink.h"
#include "ScoreOutbox.h"
#include "ScoreTransport.h"
#include "bk/RunReports.h"

namespace bk::host {

struct ScoreClientSetup {
    std::string dataDir;  // empty: the player, tickets and outbox last only this run
    std::string service;  // the address from scores.json; empty: no service
    std::unique_ptr<ScoreTransport> transport;
    std::function<double()> now;  // Unix seconds; unset, the system's clock
    std::function<void()> saved;  // after a file of the client's changed (the page's storage)
};

// A ticket the service gave for one run of a scene.
struct ScoreTicket {
    std::string id;
    std::string scene;
    double expires = 0;       // Unix seconds, the service's
    double fetched = 0;       // when it came, this device's
    std::uint64_t start = 0;  // main: the seed; the others: the generator's 48-bit state

    // Good to start a run with: enough of its life left to play and send the run (10 minutes,
    // or a quarter of a shorter life).
    bool usable(double now) const;
    // Time to draw its successor: under half an hour (or half a shorter life) left.
    bool renewDue(double now) const;
};

// Whether the service's answer to a submission is final: accepted, or a refusal the same
// submission would get again (a bad body, credentials or ticket, a record it will not take).
// Anything else (no answer, 5xx, 429) is tried again later.
bool finalSubmissionAnswer(int status);

class ScoreClient : public ScoreLink {
public:
    explicit ScoreClient(ScoreClientSetup setup);
    ~ScoreClient() override;
    ScoreClient(const ScoreClient&) = delete;
    ScoreClient& operator=(const ScoreClient&) = delete;

    // ScoreLink
    bool configured() const override { return !service_.empty(); }
    std::string playerId() const override { return player_.id; }
    std::string playerName() const override { return player_.name; }
    void fetchBoard(const std::string& scene, BoardPeriod period,
                    std::function<void(const BoardReply&)> done) override;
    void setName(const std::string& name, std::function<void(const NameReply&)> done) override;

    // Once per display frame: the answers that came, then the requests due.
    void pump();
    // A recorded scene starts, before its state is recorded: with a good ticket ready, the run
    // starts from it (the main game's seed, a side scene's generator state).
    void sceneStarts(const std::string& scene);
    // A recorded run ended: when it started from a ticket, into the outbox and sent.
    void runEnded(const RunRecord& record);

    // A request is out and not yet answered.
    bool busy() const { return inFlight_ > 0; }
    // Runs waiting to be sent or answered.
    std::size_t waiting() const { return queue_.size(); }
    const std::optional<ScoreTicket>& ticketFor(const std::string& scene) const;

private:
    struct Player {
        std::string id, secret, name;
    };
    struct Slot {
        std::optional<ScoreTicket> ticket;
        bool asked = false;
        double retryAt = 0;
        double backoff = 0;
    };

    double now() const;
    void send(ScoreRequest request, ScoreTransport::Done done);
    void later(std::function<void()> call);
    void askPlayer();
    void askTicket(const std::string& scene);
    void sendNext();
    void submitted(const ScoreAnswer& answer);
    void forgetPlayer();
    void loadFiles();
    void savePlayer();
    void saveTickets();
    bool saveFile(const std::string& name, const std::string& text);

    std::string dataDir_;
    std::string service_;
    std::unique_ptr<ScoreTransport> transport_;
    std::function<double()> now_;
    std::function<void()> saved_;
    std::shared_ptr<bool> alive_;  // answers that come after the client went are dropped

    Player player_;
    bool playerAsked_ = false;
    double playerRetryAt_ = 0, playerBackoff_ = 0;
    std::map<std::string, Slot> slots_;
    struct Running {
        std::string scene, ticket;
    };
    std::optional<Running> running_;

    ScoreOutbox outbox_;
    std::vector<OutboxEntry> queue_;  // oldest first; the front one is sent
    bool sending_ = false;
    double sendRetryAt_ = 0, sendBackoff_ = 0;
    int inFlight_ = 0;
    std::vector<std::function<void()>> later_;  // the link's answers that need no request
};

// The director's run listener with a score client: the client sees a scene start before the
// recorder takes its state. With no client it is the recorder alone.
class TicketedRuns : public RunListener {
public:
    TicketedRuns(RunRecorder& recorder, ScoreClient* client)
        : recorder_(recorder), client_(client) {}
    void sceneStarts(const std::string& scene) override {
        if (client_) client_->sceneStarts(scene);
        recorder_.sceneStarts(scene);
    }
    void runEnded(const std::string& scene, int score) override {
        recorder_.runEnded(scene, score);
    }
    void stepStarts() override { recorder_.stepStarts(); }

private:
    RunRecorder& recorder_;
    ScoreClient* client_;
};

}  // namespace bk::host
