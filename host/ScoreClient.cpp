/*
 * Gets this device a player and tickets from the score service, starts recorded scenes from a
 * ticket's random state, and sends the finished runs back. pump() drives it and has to be called
 * regularly: first the player, then a ticket for each scene, then the waiting runs one at a time.
 * sceneStarts() uses up a ticket and runEnded() turns the run into a queue entry, also kept in the
 * outbox so it can outlast the process. Requests go out through send(), and their answers change
 * the shared player, slots and queue.
 */
#include "ScoreClient.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>

#include "bk/FolderFiles.h"
#include "bk/Log.h"
#include "bk/Rand48.h"
#include "shared/RunRecords.h"

namespace bk::host {
namespace {

using nlohmann::json;

constexpr const char* kPlayerFile = "player.json";
constexpr const char* kTicketsFile = "tickets.json";
constexpr std::size_t kMaxStateBytes = 64 * 1024;
constexpr double kFirstBackoff = 2, kMaxBackoff = 300;

// Doubles the caller's wait and returns it: from 0 it gives 2, 4, 8 and so on to 256, then 300 and
// no more. The callers set it back to 0 after a success, so the next trouble starts with a short
// wait again.
double nextBackoff(double& backoff) {
    backoff = backoff <= 0 ? kFirstBackoff : std::min(backoff * 2, kMaxBackoff);
    return backoff;
}

// The first characters of an id, enough to tell runs apart in the log.
std::string shortId(const std::string& id) {
    return id.substr(0, 8);
}

// Exceptions are off: text that is not JSON gives a discarded value, which is no object, so the
// is_object() tests that follow turn it down.
json parsed(const std::string& text) {
    return json::parse(text, nullptr, false);
}

// An empty string stands for a missing key, a value that is not text and a `j` that is no object,
// so callers need one test for all three.
std::string textOf(const json& j, const char* key) {
    return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>()
                                                                  : std::string();
}

// Why a request had no good answer, for the log and the screens.
std::string whyNot(const ScoreAnswer& answer) {
    // Status 0 means no answer came, so there is no body to read a reason from.
    if (answer.status == 0) return "the service cannot be reached (" + answer.error + ")";
    const json body = parsed(answer.body);
    std::string code = textOf(body, "error");
    if (code.empty()) code = textOf(body, "reason");
    const std::string detail = textOf(body, "detail");
    std::string why = std::to_string(answer.status);
    if (!code.empty()) why += " " + code;
    if (!detail.empty()) why += ": " + detail;
    return why;
}

// Takes just the form ticketJson() writes: "0x" and twelve lower-case hex digits, 48 bits in all.
// "0x00000000001f" gives 31; a shorter text or a capital digit is refused, and `state` is then
// left as it was.
bool parseState(const std::string& text, std::uint64_t& state) {
    if (text.size() != 14 || text.compare(0, 2, "0x") != 0) return false;
    std::uint64_t v = 0;
    for (char c : text.substr(2)) {
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        if (d < 0) return false;
        v = v * 16 + static_cast<std::uint64_t>(d);
    }
    state = v;
    return true;
}

// Reads a ticket both from the service's answer and from the tickets file. On false the ticket may
// be partly filled, so callers pass a fresh one and drop it.
bool parseTicket(const json& j, const std::string& scene, double fetched, ScoreTicket& ticket) {
    if (!j.is_object() || textOf(j, "ticket").empty() || textOf(j, "scene") != scene ||
        !j.contains("expires") || !j["expires"].is_number())
        return false;
    ticket.id = j["ticket"].get<std::string>();
    ticket.scene = scene;
    ticket.expires = j["expires"].get<double>();
    // A saved ticket brings its own fetch time, which has to win over the time of loading:
    // usable() and renewDue() work out the ticket's whole life from it.
    ticket.fetched =
        j.contains("fetched") && j["fetched"].is_number() ? j["fetched"].get<double>() : fetched;
    // The main scene starts from a seed of at most 32 bits, the others from a full generator
    // state; both end up in `start`, and the scene tells which it is.
    if (scene == game::kMainScene) {
        if (!j.contains("seed") || !j["seed"].is_number_unsigned() ||
            j["seed"].get<std::uint64_t>() > 0xffffffffULL)
            return false;
        ticket.start = j["seed"].get<std::uint64_t>();
        return true;
    }
    return parseState(textOf(j, "random"), ticket.start);
}

// The keys and forms have to stay those parseTicket() reads, or saved tickets are lost at the next
// start.
json ticketJson(const ScoreTicket& t) {
    json j = {{"ticket", t.id}, {"scene", t.scene}, {"expires", t.expires}, {"fetched", t.fetched}};
    if (t.scene == game::kMainScene) {
        j["seed"] = t.start;
    } else {
        char text[32];
        std::snprintf(text, sizeof text, "0x%012" PRIx64, t.start);
        j["random"] = text;
    }
    return j;
}

bool parseRow(const json& j, ServiceBoardRow& row) {
    if (!j.is_object() || !j.contains("rank") || !j["rank"].is_number_integer() ||
        !j.contains("score") || !j["score"].is_number_integer())
        return false;
    row.rank = j["rank"].get<int>();
    row.player = textOf(j, "player");
    row.name = textOf(j, "name");
    row.score = j["score"].get<std::int32_t>();
    // -1 marks a row that names no ship.
    row.ship = j.contains("ship") && j["ship"].is_number_integer() ? j["ship"].get<int>() : -1;
    return true;
}

// A board without a `top` list is an error, but a single bad row is just left out, and `around`
// and `mine` may be missing.
BoardReply boardOf(const ScoreAnswer& answer, const std::string& scene, BoardPeriod period) {
    BoardReply reply;
    reply.scene = scene;
    reply.period = period;
    if (answer.status != 200) {
        reply.error = whyNot(answer);
        return reply;
    }
    const json j = parsed(answer.body);
    if (!j.is_object() || !j.contains("top") || !j["top"].is_array()) {
        reply.error = "the service's board is not one";
        return reply;
    }
    for (const json& row : j["top"]) {
        ServiceBoardRow r;
        if (parseRow(row, r)) reply.top.push_back(std::move(r));
    }
    if (j.contains("around") && j["around"].is_array())
        for (const json& row : j["around"]) {
            ServiceBoardRow r;
            if (parseRow(row, r)) reply.around.push_back(std::move(r));
        }
    ServiceBoardRow mine;
    if (j.contains("mine") && parseRow(j["mine"], mine)) reply.mine = std::move(mine);
    reply.ok = true;
    return reply;
}

}  // namespace

// Asks for more time left than a quarter of the ticket's life, or ten minutes if that is less, so
// a run has time to be played and sent. A ticket of 3600 s needs over 600 s left, one of 1200 s
// over 300 s.
bool ScoreTicket::usable(double now) const {
    const double life = std::max(0.0, expires - fetched);
    return expires - now > std::min(600.0, life / 4);
}

// Due when less than half the life is left, or half an hour if that is less: under 1800 s for a
// ticket of 3600 s, under 600 s for one of 1200 s. That is at least twice the margin in usable(),
// so a new ticket is asked for while the old one can still start a run.
bool ScoreTicket::renewDue(double now) const {
    const double life = std::max(0.0, expires - fetched);
    return expires - now < std::min(1800.0, life / 2);
}

// True means that sending the same run again cannot change the answer, so it leaves the queue;
// false keeps it there for another try.
bool finalSubmissionAnswer(int status) {
    switch (status) {
        case 200:  // accepted (again, for a resent one)
        case 400:  // malformed: the same body stays so
        case 401:  // the service does not know this player and secret
        case 403:  // the ticket: unknown, another's, expired, another scene or start
        case 409:  // the ticket has another run
        case 413:  // too large
        case 422:  // too long, another build, damaged, another score
            return true;
        default:  // no answer, 5xx (busy, replay-failed), 429 and anything unforeseen
            return false;
    }
}

// outbox_ is given dataDir_ because setup.dataDir has been moved from by then, so dataDir_ has to
// stay declared ahead of outbox_.
ScoreClient::ScoreClient(ScoreClientSetup setup)
    : dataDir_(std::move(setup.dataDir)),
      service_(std::move(setup.service)),
      transport_(std::move(setup.transport)),
      now_(std::move(setup.now)),
      saved_(std::move(setup.saved)),
      alive_(std::make_shared<bool>(true)),
      outbox_(dataDir_) {
    if (!transport_) service_.clear();
    if (!configured()) return;
    // Makes an empty slot for each recorded scene. This has to come before loadFiles(), which
    // takes saved tickets just for scenes with a slot; pump() asks for tickets by slot too.
    for (const char* scene : game::kRecordedScenes) slots_[scene];
    loadFiles();
    // Runs an earlier session could not send go on waiting here.
    queue_ = outbox_.entries();
    bk::log("scores: the score service is %s%s", service_.c_str(),
            queue_.empty()
                ? ""
                : (", " + std::to_string(queue_.size()) + " runs wait to be sent").c_str());
}

// Answers can still come after this. The callbacks made in send() look at the flag first and then
// leave the destroyed client alone.
ScoreClient::~ScoreClient() {
    *alive_ = false;
}

double ScoreClient::now() const {
    return now_ ? now_() : static_cast<double>(std::time(nullptr));
}

// The shared empty value lets an unknown scene get a reference too. For a known scene the
// reference is to the slot itself, so it changes when the ticket is used or renewed.
const std::optional<ScoreTicket>& ScoreClient::ticketFor(const std::string& scene) const {
    static const std::optional<ScoreTicket> none;
    const auto it = slots_.find(scene);
    return it == slots_.end() ? none : it->second.ticket;
}

// Wraps `done` so that it runs just while the client lives; callbacks passed in may therefore use
// `this` freely. The count goes down before `done`, which then no longer sees its own request as
// in flight.
void ScoreClient::send(ScoreRequest request, ScoreTransport::Done done) {
    ++inFlight_;
    std::weak_ptr<bool> alive = alive_;
    transport_->send(service_, std::move(request),
                     [this, alive, done = std::move(done)](const ScoreAnswer& answer) {
                         const auto live = alive.lock();
                         if (!live || !*live) return;
                         --inFlight_;
                         done(answer);
                     });
}

// Holds a reply until the next pump(), so a caller's callback does not run inside its own call to
// fetchBoard() or setName().
void ScoreClient::later(std::function<void()> call) {
    later_.push_back(std::move(call));
}

void ScoreClient::pump() {
    std::vector<std::function<void()>> calls;
    // Swapped out first, so a callback that calls later() again adds to the next round and does
    // not change the list being walked.
    calls.swap(later_);
    for (const auto& call : calls) call();
    // The held replies above run even without a service, as they are what tells the caller that
    // there is none.
    if (!configured()) return;
    transport_->pump();
    const double t = now();
    // Tickets and runs are sent in a player's name, so nothing else is asked until there is one.
    if (player_.id.empty()) {
        if (!playerAsked_ && t >= playerRetryAt_) askPlayer();
        return;
    }
    // One request at a time for each scene. A ticket due for renewal stays in its slot until the
    // new one arrives, so a run can still start from it.
    for (auto& [scene, slot] : slots_) {
        if (slot.asked || t < slot.retryAt) continue;
        if (!slot.ticket || slot.ticket->renewDue(t)) askTicket(scene);
    }
    if (!sending_ && !queue_.empty() && t >= sendRetryAt_) sendNext();
}

// --- the player ----------------------------------------------------------------------------------

void ScoreClient::askPlayer() {
    // Keeps pump() from asking again, and so making a second player, before the answer is in.
    playerAsked_ = true;
    ScoreRequest request;
    request.method = "POST";
    request.path = "v1/players";
    send(std::move(request), [this](const ScoreAnswer& answer) {
        playerAsked_ = false;
        const json j = parsed(answer.body);
        // The same lengths are tested in loadFiles(), so a player taken here is also taken from
        // the file at the next start.
        if (answer.status == 201 && textOf(j, "id").size() == 32 &&
            textOf(j, "secret").size() == 32) {
            player_ = {textOf(j, "id"), textOf(j, "secret"), ""};
            playerBackoff_ = 0;
            bk::log("scores: this device's player is %s", player_.id.c_str());
            savePlayer();
            return;
        }
        // A wait named by the service comes first; a negative retryAfter means it named none, and
        // the growing one is used.
        const double wait =
            answer.retryAfter >= 0 ? answer.retryAfter : nextBackoff(playerBackoff_);
        playerRetryAt_ = now() + wait;
        bk::log("scores: no player yet (%s); asking again in %.0f s", whyNot(answer).c_str(), wait);
    });
}

// The tickets go with the player they were drawn for. With the id empty, pump() asks for a new
// player, and sendNext() later drops the old player's waiting runs.
void ScoreClient::forgetPlayer() {
    bk::log("scores: the service does not know the player %s; a new one is made",
            player_.id.c_str());
    player_ = {};
    for (auto& [scene, slot] : slots_) slot.ticket.reset();
    saveTickets();
}

// --- tickets -------------------------------------------------------------------------------------

void ScoreClient::askTicket(const std::string& scene) {
    Slot& slot = slots_[scene];
    slot.asked = true;
    ScoreRequest request;
    request.method = "POST";
    request.path = "v1/tickets";
    request.body = json{{"scene", scene}}.dump();
    request.playerId = player_.id;
    request.secret = player_.secret;
    // The player can change while the request is under way, so the answer is checked against the
    // one that asked.
    const std::string asker = player_.id;
    send(std::move(request), [this, scene, asker](const ScoreAnswer& answer) {
        Slot& answered = slots_[scene];
        // Cleared before the early returns, or this scene would not be asked for again.
        answered.asked = false;
        if (asker != player_.id) return;  // for a player since forgotten
        ScoreTicket ticket;
        if (answer.status == 201 && parseTicket(parsed(answer.body), scene, now(), ticket)) {
            answered.ticket = ticket;
            answered.backoff = 0;
            bk::log("scores: a %s ticket is ready (%s, good for %.0f s)", scene.c_str(),
                    shortId(ticket.id).c_str(), ticket.expires - now());
            saveTickets();
            return;
        }
        if (answer.status == 401) {
            forgetPlayer();
            return;
        }
        // After a failed renewal the old ticket is left in the slot and serves as long as usable()
        // allows.
        const double wait =
            answer.retryAfter >= 0 ? answer.retryAfter : nextBackoff(answered.backoff);
        answered.retryAt = now() + wait;
        bk::log("scores: no %s ticket (%s); asking again in %.0f s", scene.c_str(),
                whyNot(answer).c_str(), wait);
    });
}

// Has to be called after the game has seeded its generator and before it draws from it: an earlier
// call would be overwritten, a later one would leave draws that do not come from the ticket.
void ScoreClient::sceneStarts(const std::string& scene) {
    running_.reset();  // a run left without an end sends nothing
    if (!configured() || !game::isRecordedScene(scene)) return;
    Slot& slot = slots_[scene];
    if (!slot.ticket || !slot.ticket->usable(now())) {
        bk::log("scores: no %s ticket ready; this run is kept on this device only", scene.c_str());
        return;
    }
    // Copied because the slot is emptied next. The file is saved without the ticket before play
    // begins, so a restart in the middle of the run does not offer it to a second one.
    const ScoreTicket ticket = *slot.ticket;
    slot.ticket.reset();
    saveTickets();
    // The main game has just seeded the generator from its seed and drawn nothing yet, so
    // seeding it again from the ticket's is the same as having seeded from it.
    if (scene == game::kMainScene) {
        sharedGameRandom().seed48(static_cast<std::uint32_t>(ticket.start));
    } else {
        sharedGameRandom().setState(ticket.start);
    }
    running_ = Running{scene, ticket.id};
    bk::log("scores: the %s run plays ticket %s", scene.c_str(), shortId(ticket.id).c_str());
}

// --- runs ----------------------------------------------------------------------------------------

void ScoreClient::runEnded(const RunRecord& record) {
    // A run that started without a ticket, or of another scene than the one started, is not sent.
    if (!running_ || running_->scene != record.scene) return;
    OutboxEntry entry;
    entry.service = service_;
    entry.player = player_.id;
    entry.ticket = running_->ticket;
    entry.scene = record.scene;
    entry.score = record.score;
    entry.record = formatRunRecord(record);
    running_.reset();
    std::string why;
    // The outbox comes first so that the run can outlast the process; if that fails, it still goes
    // into the queue and is sent while the program runs.
    if (outbox_.add(entry, why)) {
        if (saved_) saved_();
    } else {
        bk::log("scores: cannot keep the %s run in the outbox (%s); it is sent from memory",
                entry.scene.c_str(), why.c_str());
    }
    queue_.push_back(std::move(entry));
    sendRetryAt_ = 0;  // a new run is a good moment to try again
}

// Drops entries this player and service cannot send until one fits. That one stays at the front of
// the queue until submitted() has a final answer, so a failed try loses nothing.
void ScoreClient::sendNext() {
    while (!queue_.empty()) {
        OutboxEntry& entry = queue_.front();
        if (entry.service == service_ && entry.player == player_.id) break;
        // Drawn from another service or by another player: this device cannot send it.
        bk::log(
            "scores: the %s run (ticket %s) was drawn %s; it stays on this device only",
            entry.scene.c_str(), shortId(entry.ticket).c_str(),
            entry.service == service_ ? "by another player" : ("from " + entry.service).c_str());
        // An entry without a name is in memory only and has no file to remove.
        if (!entry.name.empty()) outbox_.remove(entry.name);
        queue_.erase(queue_.begin());
    }
    if (queue_.empty()) return;
    const OutboxEntry& entry = queue_.front();
    sending_ = true;
    ScoreRequest request;
    request.method = "POST";
    request.path = "v1/runs";
    request.body = json{{"ticket", entry.ticket}, {"record", entry.record}}.dump();
    request.playerId = player_.id;
    request.secret = player_.secret;
    request.slow = true;
    send(std::move(request), [this](const ScoreAnswer& answer) { submitted(answer); });
}

// The front entry is still the one that was sent: runEnded() adds at the back, and pump() does not
// call sendNext() while sending_ is set.
void ScoreClient::submitted(const ScoreAnswer& answer) {
    sending_ = false;
    if (queue_.empty()) return;
    const OutboxEntry entry = queue_.front();
    const json j = parsed(answer.body);
    const bool accepted =
        answer.status == 200 && j.is_object() && j.contains("accepted") && j["accepted"] == true;
    // A 200 that does not say `accepted` is not taken as final, so the run stays in the queue and
    // is sent again.
    if (accepted || (answer.status != 200 && finalSubmissionAnswer(answer.status))) {
        if (accepted) {
            // The service's score is logged if it gives one, else the record's.
            const long score = j.contains("score") && j["score"].is_number_integer()
                                   ? j["score"].get<long>()
                                   : entry.score;
            bk::log("scores: the %s run (ticket %s, score %ld) was accepted", entry.scene.c_str(),
                    shortId(entry.ticket).c_str(), score);
        } else {
            bk::log(
                "scores: the %s run (ticket %s) was refused (%s); it stays on this device "
                "only",
                entry.scene.c_str(), shortId(entry.ticket).c_str(), whyNot(answer).c_str());
        }
        // saved_ is called just when a file really went, as nothing on disk has changed otherwise.
        if (!entry.name.empty() && outbox_.remove(entry.name) && saved_) saved_();
        queue_.erase(queue_.begin());
        sendBackoff_ = 0;
        sendRetryAt_ = 0;
        return;
    }
    const double wait = answer.retryAfter >= 0 ? answer.retryAfter : nextBackoff(sendBackoff_);
    sendRetryAt_ = now() + wait;
    bk::log("scores: the %s run (ticket %s) was not taken (%s); sending again in %.0f s",
            entry.scene.c_str(), shortId(entry.ticket).c_str(), whyNot(answer).c_str(), wait);
}

// --- the board screen's line ---------------------------------------------------------------------

void ScoreClient::fetchBoard(const std::string& scene, BoardPeriod period,
                             std::function<void(const BoardReply&)> done) {
    // Without a service the caller still gets its one reply, from the next pump().
    if (!configured()) {
        later([scene, period, done] {
            BoardReply reply;
            reply.scene = scene;
            reply.period = period;
            reply.error = "no score service is set";
            done(reply);
        });
        return;
    }
    ScoreRequest request;
    request.method = "GET";
    request.path = "v1/boards/" + scene +
                   (period == BoardPeriod::ThisWeek ? "?period=week" : "?period=all") + "&n=10";
    if (!player_.id.empty()) request.path += "&player=" + player_.id;
    send(std::move(request), [scene, period, done](const ScoreAnswer& answer) {
        done(boardOf(answer, scene, period));
    });
}

void ScoreClient::setName(const std::string& name, std::function<void(const NameReply&)> done) {
    if (!configured() || player_.id.empty()) {
        // Noted now, so the reply tells the state at the time of the call: no service at all, or a
        // service that has not made the player yet.
        const bool service = configured();
        later([done, service] {
            NameReply reply;
            reply.reason = service ? "no-player" : "no-service";
            reply.detail = service ? "the service has not made this device's player yet"
                                   : "no score service is set";
            done(reply);
        });
        return;
    }
    ScoreRequest request;
    request.method = "PUT";
    request.path = "v1/players/" + player_.id + "/name";
    request.body = json{{"name", name}}.dump();
    request.playerId = player_.id;
    request.secret = player_.secret;
    const std::string asker = player_.id;
    send(std::move(request), [this, name, asker, done](const ScoreAnswer& answer) {
        NameReply reply;
        if (answer.status == 200) {
            reply.ok = true;
            // The name goes on the current player only if it is still the one that asked; a new
            // player would else be saved with a name the service does not have for it.
            if (asker == player_.id) {
                player_.name = name;
                savePlayer();
            }
            bk::log("scores: the player's name is set");
        } else {
            const json j = parsed(answer.body);
            // `reason` is filled on each failure: "unreachable" without an answer, else the
            // service's code, else the status, such as "503".
            reply.reason = answer.status == 0 ? "unreachable" : textOf(j, "error");
            if (reply.reason.empty()) reply.reason = std::to_string(answer.status);
            reply.detail = answer.status == 0 ? whyNot(answer) : textOf(j, "detail");
            bk::log("scores: the name was not set (%s)", whyNot(answer).c_str());
        }
        done(reply);
    });
}

// --- files ---------------------------------------------------------------------------------------

void ScoreClient::loadFiles() {
    // Without a data folder nothing is remembered, and each start asks for a new player.
    if (dataDir_.empty()) return;
    const std::string folder = dataDir_ + "/" + ScoreOutbox::kFolder + "/";
    const FileRead player = readFileAt(folder + kPlayerFile, kMaxStateBytes, Links::Refuse);
    if (player.status == FileRead::Status::Ok) {
        const json j = parsed(player.text);
        // The service is compared first, since an id and secret mean nothing to another service.
        if (textOf(j, "service") == service_ && textOf(j, "id").size() == 32 &&
            textOf(j, "secret").size() == 32) {
            player_ = {textOf(j, "id"), textOf(j, "secret"), textOf(j, "name")};
        } else if (textOf(j, "service") != service_ && j.is_object()) {
            bk::log("scores: %s%s is another service's player; a new one is made", folder.c_str(),
                    kPlayerFile);
        } else {
            bk::log("scores: %s%s is damaged; a new player is made", folder.c_str(), kPlayerFile);
        }
    } else if (player.status != FileRead::Status::Missing) {
        bk::log("scores: cannot read %s%s (%s); a new player is made", folder.c_str(), kPlayerFile,
                player.fault.c_str());
    }
    // Saved tickets belong to the saved player, so without that player they are not read.
    if (player_.id.empty()) return;
    const FileRead tickets = readFileAt(folder + kTicketsFile, kMaxStateBytes, Links::Refuse);
    if (tickets.status != FileRead::Status::Ok) return;
    const json j = parsed(tickets.text);
    if (textOf(j, "service") != service_ || textOf(j, "player") != player_.id ||
        !j.contains("tickets") || !j["tickets"].is_array())
        return;
    for (const json& t : j["tickets"]) {
        const std::string scene = textOf(t, "scene");
        ScoreTicket ticket;
        // The count() test comes first, so that [] does not make a slot for an unknown scene. An
        // expired ticket is loaded as well, but usable() refuses it and renewDue() has it
        // replaced.
        if (slots_.count(scene) != 0 && parseTicket(t, scene, now(), ticket))
            slots_[scene].ticket = ticket;
    }
}

// Writes one state file through a temporary name beside it. A failure is logged here, and the
// callers go on with what is in memory; saved_ is called just after a full success.
bool ScoreClient::saveFile(const std::string& name, const std::string& text) {
    if (dataDir_.empty()) return false;
    std::string why;
    Folder folder = openScoreFolder(dataDir_, true, why);
    const std::string temp = name + ".tmp";
    // The folder is the player's alone (0700), and the file too once in place.
    bool ok = folder.isOpen() && saveFileIn(folder, name, temp, text, why, Debris::Anything);
    if (ok && ::fchmodat(folder.fd(), name.c_str(), 0600, 0) != 0) {
        why = std::string("chmod: ") + std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        bk::log("scores: cannot write %s/%s/%s (%s)", dataDir_.c_str(), ScoreOutbox::kFolder,
                name.c_str(), why.c_str());
        return false;
    }
    if (saved_) saved_();
    return true;
}

// The service is stored with the player so that loadFiles() can tell when the device has been
// pointed at another one.
void ScoreClient::savePlayer() {
    saveFile(kPlayerFile, json{{"service", service_},
                               {"id", player_.id},
                               {"secret", player_.secret},
                               {"name", player_.name}}
                                  .dump() +
                              "\n");
}

// Writes the whole set each time: an empty slot is left out, and that is how a used ticket
// disappears from the file.
void ScoreClient::saveTickets() {
    json tickets = json::array();
    for (const auto& [scene, slot] : slots_)
        if (slot.ticket) tickets.push_back(ticketJson(*slot.ticket));
    saveFile(
        kTicketsFile,
        json{{"service", service_}, {"player", player_.id}, {"tickets", tickets}}.dump() + "\n");
}

}  // namespace bk::host
