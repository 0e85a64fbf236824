/*
 * Answers the score service's HTTP requests from a ScoreStore and a Verifier. A request first
 * meets the pre-routing handler (address limit, stated size, CORS preflight), then its route; the
 * post-routing handler adds the CORS headers last. A client creates a player, proves it with id
 * and secret to draw a ticket, and submits the record of a run started from the ticket's state. A
 * submission passes the cheap checks first, then waits for its replay, and is stored once the
 * replay matches. The server library runs handlers on several threads, so they share the store,
 * the verifier and the rate limits concurrently.
 */
#include "Service.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "BuildIdentity.h"
#include "Names.h"
#include "RunRecord.h"
#include "Secrets.h"
#include "SqliteScoreStore.h"

namespace bk::scores {

namespace {

using nlohmann::json;

// "main" has rules of its own below (32-bit seed, ship); the others count as side scenes. A new
// name must also fit the boards route's pattern, 1 to 16 letters a to z, and go into the error
// texts that spell out the list.
constexpr const char* kScenes[] = {"main", "drimble", "pellix"};
constexpr int kMaxBoardRows = 100;

bool knownScene(const std::string& scene) {
    return std::find(std::begin(kScenes), std::end(kScenes), scene) != std::end(kScenes);
}

std::int64_t now() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

void reply(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

// `accepted` is in the reply to a refused and to an accepted run, so a client can test that one
// field. A failed sign-in on the same route answers with error() instead.
void refuse(httplib::Response& res, int status, const std::string& reason,
            const std::string& detail) {
    reply(res, status, {{"accepted", false}, {"reason", reason}, {"detail", detail}});
}

void error(httplib::Response& res, int status, const std::string& reason,
           const std::string& detail) {
    reply(res, status, {{"error", reason}, {"detail", detail}});
}

json rowJson(const BoardRow& row, const std::string& scene) {
    json j = {{"rank", row.rank}, {"player", row.player}, {"name", row.name}, {"score", row.score}};
    if (scene == "main") j["ship"] = row.ship ? json(*row.ship) : json(nullptr);
    return j;
}

std::string hexState(std::uint64_t v) {
    char text[32];
    // Twelve digits are 48 bits, zero-padded: 0x330e becomes "0x00000000330e". A wider value
    // prints in full, at most 18 characters.
    std::snprintf(text, sizeof text, "0x%012llx", static_cast<unsigned long long>(v));
    return text;
}

// The end step a record claims, read before the strict reader so that a run past two hours
// is named as such; -1 if there is no such line.
long claimedEnd(const std::string& record) {
    // The newline in the pattern ties it to the start of a line; it is 5 characters long, so the
    // digits begin at at + 5. "end 120" is read as 1, 12, 120; no digits give 0.
    const std::size_t at = record.find("\nend ");
    if (at == std::string::npos) return -1;
    long end = 0;
    for (std::size_t i = at + 5; i < record.size() && record[i] >= '0' && record[i] <= '9'; ++i) {
        end = end * 10 + (record[i] - '0');
        // Stops at the first value past the cap, so a long row of digits cannot overflow; the
        // caller just needs to know that it is too large.
        if (end > host::kMaxRunSteps) break;
    }
    return end;
}

}  // namespace

// The limits are read from options_ because the parameter has been moved from by then; this relies
// on options_ being declared before them in the class. The store and the verifier are held by
// reference and must outlive the service.
Service::Service(ScoreStore& store, Verifier& verifier, ServiceOptions options)
    : store_(store),
      verifier_(verifier),
      options_(std::move(options)),
      byAddress_(options_.addressPerMinute, options_.addressBurst),
      byPlayer_(options_.playerPerMinute, options_.playerBurst),
      server_(std::make_unique<httplib::Server>()) {
    routes();
}

// Defined here because the header merely forward-declares httplib::Server, and unique_ptr needs
// the full type to delete it.
Service::~Service() = default;

int Service::bind(int port) {
    if (port == 0) return server_->bind_to_any_port("127.0.0.1");
    return server_->bind_to_port("127.0.0.1", port) ? port : -1;
}

// Needs a successful bind() first. Blocks its thread, so stop() has to be called from another.
bool Service::listen() {
    return server_->listen_after_bind();
}

void Service::stop() {
    server_->stop();
}

// The helper lambdas are captured by value because they are locals of this method, and the
// handlers run long after it has returned.
void Service::routes() {
    httplib::Server& s = *server_;
    s.set_payload_max_length(kMaxBodyBytes);
    s.set_read_timeout(10, 0);
    s.set_write_timeout(10, 0);

    const auto allowedOrigin = [this](const httplib::Request& req) -> std::string {
        const std::string origin = req.get_header_value("Origin");
        if (origin.empty()) return {};
        return std::find(options_.origins.begin(), options_.origins.end(), origin) !=
                       options_.origins.end()
                   ? origin
                   : std::string();
    };

    s.set_pre_routing_handler([this, allowedOrigin](const httplib::Request& req,
                                                    httplib::Response& res) {
        // Comes first, so refused requests and preflights use up tokens too. With the defaults an
        // address gets 120 at once, then one every 0.1 second.
        if (!byAddress_.allow(req.remote_addr)) {
            error(res, 429, "too-many", "too many requests from this address");
            return httplib::Server::HandlerResponse::Handled;
        }
        // Refused on its stated size, before any of it is read.
        if (req.has_header("Content-Length")) {
            const std::string length = req.get_header_value("Content-Length");
            // The largest number of 19 digits, 9999999999999999999, still fits 64 unsigned bits,
            // so stoull cannot throw.
            const bool digits = !length.empty() && length.size() <= 19 &&
                                std::all_of(length.begin(), length.end(),
                                            [](char c) { return c >= '0' && c <= '9'; });
            if (!digits || std::stoull(length) > kMaxBodyBytes) {
                // The unread body would otherwise stand in the connection ahead of the next
                // request.
                res.set_header("Connection", "close");
                error(res, 413, "too-large", "the request body is larger than the service takes");
                return httplib::Server::HandlerResponse::Handled;
            }
        }
        if (req.method == "OPTIONS") {
            const std::string origin = allowedOrigin(req);
            res.status = origin.empty() ? 403 : 204;
            if (!origin.empty()) {
                res.set_header("Access-Control-Allow-Origin", origin);
                res.set_header("Access-Control-Allow-Methods", "GET, POST, PUT");
                res.set_header("Access-Control-Allow-Headers",
                               "Content-Type, X-Player-Id, X-Player-Secret");
                res.set_header("Access-Control-Max-Age", "600");
                res.set_header("Vary", "Origin");
            }
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Runs for the pre-routing handler's own replies as well, so a page from a listed origin can
    // read a 429 or 413 too.
    s.set_post_routing_handler(
        [allowedOrigin](const httplib::Request& req, httplib::Response& res) {
            const std::string origin = allowedOrigin(req);
            // A preflight has its headers already.
            if (origin.empty() || res.has_header("Access-Control-Allow-Origin")) return;
            res.set_header("Access-Control-Allow-Origin", origin);
            // A page's script may read when to send again.
            res.set_header("Access-Control-Expose-Headers", "Retry-After");
            res.set_header("Vary", "Origin");
        });
    // A StoreError thrown in a route ends here. Its text goes to stderr; the client gets a fixed
    // sentence.
    s.set_exception_handler(
        [](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
            std::string what = "unknown";
            try {
                if (ep) std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            std::fprintf(stderr, "scores: %s %s failed: %s\n", req.method.c_str(), req.path.c_str(),
                         what.c_str());
            error(res, 500, "internal", "the service could not do this now");
        });

    // The player the request's headers prove, if they do.
    const auto authenticated = [this](const httplib::Request& req) -> std::optional<Player> {
        // Missing headers, an unknown id and a wrong secret all give nullopt, so the caller's 401
        // does not tell which it was. Ids and secrets drawn by this service have 32 characters,
        // well inside the limit.
        const std::string id = req.get_header_value("X-Player-Id");
        const std::string secret = req.get_header_value("X-Player-Secret");
        if (id.empty() || secret.empty() || id.size() > 64 || secret.size() > 64)
            return std::nullopt;
        std::optional<Player> p = store_.player(id);
        if (!p || !sameSecret(p->secretHash, secretHash(p->salt, secret))) return std::nullopt;
        return p;
    };
    const auto bodyJson = [](const httplib::Request& req) -> std::optional<json> {
        // The `false` turns a parse error into a discarded value instead of an exception. Arrays
        // and bare values are refused because callers look fields up by key.
        json j = json::parse(req.body, nullptr, false);
        if (j.is_discarded() || !j.is_object()) return std::nullopt;
        return j;
    };

    s.Post("/v1/players", [this](const httplib::Request&, httplib::Response& res) {
        Player p;
        p.id = randomHex(16);
        p.salt = randomHex(16);
        // The store gets the salted hash, so the reply below is the one time the secret is given
        // out.
        const std::string secret = randomHex(16);
        p.secretHash = secretHash(p.salt, secret);
        store_.addPlayer(p);
        reply(res, 201, {{"id", p.id}, {"secret", secret}});
    });

    s.Put(R"(/v1/players/([0-9a-f]{1,64})/name)",
          [this, authenticated, bodyJson](const httplib::Request& req, httplib::Response& res) {
              const std::optional<Player> p = authenticated(req);
              if (!p || p->id != req.matches[1].str())
                  return error(res, 401, "unauthorized", "the player id and secret do not match");
              const std::optional<json> body = bodyJson(req);
              if (!body || !body->contains("name") || !(*body)["name"].is_string())
                  return error(res, 400, "malformed", "expected {\"name\": TEXT}");
              const std::string name = (*body)["name"].get<std::string>();
              if (const std::string why = nameProblem(name); !why.empty())
                  return error(res, 400, "bad-name", "the name is " + why);
              switch (store_.setName(p->id, name)) {
                  case StoreResult::Stored:
                      return reply(res, 200, {{"id", p->id}, {"name", name}});
                  case StoreResult::NameAlreadySet:
                      return error(res, 409, "name-set", "this player's name is already set");
                  default:
                      return error(res, 404, "no-player", "no such player");
              }
          });

    s.Post("/v1/tickets",
           [this, authenticated, bodyJson](const httplib::Request& req, httplib::Response& res) {
               const std::optional<Player> p = authenticated(req);
               if (!p)
                   return error(res, 401, "unauthorized", "the player id and secret do not match");
               // Checked after authentication, so a wrong secret cannot use up the player's
               // tokens. Tickets and runs draw on the same bucket: by default 20 at once, then one
               // every 2 seconds.
               if (!byPlayer_.allow(p->id))
                   return error(res, 429, "too-many", "too many requests from this player");
               const std::optional<json> body = bodyJson(req);
               if (!body || !body->contains("scene") || !(*body)["scene"].is_string())
                   return error(res, 400, "malformed", "expected {\"scene\": NAME}");
               Ticket t;
               t.scene = (*body)["scene"].get<std::string>();
               if (!knownScene(t.scene))
                   return error(res, 400, "bad-scene", "scenes: main, drimble, pellix");
               t.id = randomHex(16);
               t.player = p->id;
               const std::string bits = randomHex(8);
               // 8 bytes are 16 hex digits, exactly 64 bits. From 0x0123456789abcdef main keeps
               // 0x89abcdef and a side scene 0x456789abcdef.
               const std::uint64_t drawn = std::stoull(bits, nullptr, 16);
               t.seed = t.scene == "main" ? (drawn & 0xffffffffULL) : (drawn & 0xffffffffffffULL);
               if (options_.fixedTicketState && t.scene != "main")
                   t.seed = *options_.fixedTicketState;
               t.expires = now() + options_.ticketSeconds;
               store_.addTicket(t);
               json j = {{"ticket", t.id}, {"scene", t.scene}, {"expires", t.expires}};
               if (t.scene == "main")
                   j["seed"] = t.seed;
               else
                   j["random"] = hexState(t.seed);
               reply(res, 201, j);
           });

    s.Post("/v1/runs", [this, authenticated, bodyJson](const httplib::Request& req,
                                                       httplib::Response& res) {
        const std::optional<Player> p = authenticated(req);
        if (!p) return error(res, 401, "unauthorized", "the player id and secret do not match");
        const std::optional<json> body = bodyJson(req);
        if (!body || !body->contains("ticket") || !(*body)["ticket"].is_string() ||
            !body->contains("record") || !(*body)["record"].is_string())
            return refuse(res, 400, "malformed", "expected {\"ticket\": ID, \"record\": TEXT}");
        const std::string ticketId = (*body)["ticket"].get<std::string>();
        const std::string text = (*body)["record"].get<std::string>();
        const std::optional<Ticket> ticket =
            ticketId.size() <= 64 ? store_.ticket(ticketId) : std::nullopt;
        if (!ticket) return refuse(res, 403, "ticket", "no such ticket");
        if (ticket->player != p->id) return refuse(res, 403, "ticket", "another player's ticket");
        // The same submission again gets the same answer: a client may resend after a lost reply.
        if (const std::optional<AcceptedRun> before = store_.runOf(ticket->id)) {
            if (before->record == text)
                return reply(
                    res, 200,
                    {{"accepted", true}, {"score", before->score}, {"run", before->ticket}});
            return refuse(res, 409, "ticket", "the ticket was used by another run");
        }
        // A ticket drawn at 1000 with 7200 seconds runs out at 8200: 8199 passes, 8200 is refused.
        if (now() >= ticket->expires) return refuse(res, 403, "ticket", "the ticket expired");
        if (!byPlayer_.allow(p->id))
            return refuse(res, 429, "too-many", "too many submissions from this player");
        if (text.size() > host::kMaxRunRecordBytes)
            return refuse(res, 413, "too-large", "the record is larger than 16 MiB");
        // A record without an end line gives -1, passes here and is left to the strict reader.
        if (claimedEnd(text) >= host::kMaxRunSteps)
            return refuse(res, 422, "too-long", "the run is past two hours of play");
        const host::RunRecordRead read = host::parseRunRecord(text, "record");
        // Tested before ok(), so that the client hears another-build and not damaged.
        if (read.otherBuild) return refuse(res, 422, "another-build", read.error);
        if (!read.ok()) return refuse(res, 422, "damaged", read.error);
        const host::RunRecord& record = read.record;
        if (record.scene != ticket->scene)
            return refuse(res, 403, "ticket", "the ticket is for " + ticket->scene);
        // A side scene starts from the ticket's generator state, the main game from the state
        // its seed gives (as srand48 seeds).
        const std::uint64_t start = record.scene == "main"
                                        ? ((ticket->seed & 0xffffffffULL) << 16) | 0x330eULL
                                        : ticket->seed;
        // Ties the run to this ticket: for main, seed 1 means a start from 0x1330e, and a record
        // with any other start is refused before it costs a replay.
        if (record.random != start)
            return refuse(res, 403, "ticket",
                          "the run did not start from the ticket's state " + hexState(start));

        // No future means the queue is full. Nothing has been stored, so the ticket can be tried
        // again until it expires.
        std::optional<std::future<Replay>> queued = verifier_.submit(text);
        if (!queued) {
            res.set_header("Retry-After", "5");
            return refuse(res, 503, "busy", "too many replays waiting; try again");
        }
        // Holds this request's thread until the replay ends.
        const Replay replay = queued->get();
        switch (replay.outcome) {
            case Replay::Outcome::Matches:
                break;
            case Replay::Outcome::Differs:
                return refuse(res, 422, "score-differs", replay.line);
            case Replay::Outcome::Refused:
                // Depends on the wording of the verifier's line: if that text changes, the reason
                // given becomes damaged.
                if (replay.line.find("another build") != std::string::npos)
                    return refuse(res, 422, "another-build", replay.line);
                return refuse(res, 422, "damaged", replay.line);
            case Replay::Outcome::TimedOut:
                return refuse(res, 422, "too-long", replay.line);
            case Replay::Outcome::Failed:
                // The record was not judged, so this is a 500 and the ticket stays unused.
                std::fprintf(stderr, "scores: replay failed: %s\n", replay.line.c_str());
                return refuse(res, 500, "replay-failed", "the replay could not be run");
        }

        AcceptedRun run;
        run.ticket = ticket->id;
        run.player = p->id;
        run.scene = record.scene;
        run.score = record.score;  // the replay came to the claim
        run.endStep = record.endStep;
        if (record.scene == "main") {
            // Without an sIndex setting main's ship is 0; with several, the last one counts. A
            // side scene leaves it empty.
            run.ship = 0;
            for (const host::RunSetting& setting : record.settings)
                if (setting.key == "sIndex") run.ship = setting.value;
        }
        run.recordRandom = record.random;
        run.build = record.build;
        run.at = now();
        run.record = text;
        // Two submissions for one ticket can both pass the runOf check above while their replays
        // run, so addRun has the last word: the same record gets 200, a different one 409.
        switch (store_.addRun(run)) {
            case StoreResult::Stored:
            case StoreResult::SameAgain:
                return reply(res, 200,
                             {{"accepted", true}, {"score", run.score}, {"run", run.ticket}});
            default:
                return refuse(res, 409, "ticket", "the ticket was used by another run");
        }
    });

    s.Get(R"(/v1/boards/([a-z]{1,16}))", [this](const httplib::Request& req,
                                                httplib::Response& res) {
        const std::string scene = req.matches[1].str();
        if (!knownScene(scene))
            return error(res, 404, "bad-scene", "scenes: main, drimble, pellix");
        const std::string period = req.has_param("period") ? req.get_param_value("period") : "all";
        if (period != "all" && period != "week")
            return error(res, 400, "malformed", "period: all or week");
        int n = 10;
        if (req.has_param("n")) {
            const std::string text = req.get_param_value("n");
            // Three digits at most keep stoi from overflowing; 999 parses and then fails the range
            // check.
            if (text.empty() || text.size() > 3 ||
                !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return error(res, 400, "malformed", "n: 1 to 100");
            n = std::stoi(text);
            if (n < 1 || n > kMaxBoardRows) return error(res, 400, "malformed", "n: 1 to 100");
        }
        const std::string player = req.has_param("player") ? req.get_param_value("player") : "";
        const std::int64_t since = period == "week" ? weekStart(now()) : kAllTime;
        // Boards are read without a secret. An empty or unknown player leaves `mine` null and
        // `around` empty.
        const Board board = store_.board(scene, since, player.substr(0, 64), n);
        json j = {{"scene", scene},
                  {"period", period},
                  {"top", json::array()},
                  {"around", json::array()},
                  {"mine", nullptr}};
        if (period == "week") j["since"] = since;
        for (const BoardRow& row : board.top) j["top"].push_back(rowJson(row, scene));
        for (const BoardRow& row : board.around) j["around"].push_back(rowJson(row, scene));
        if (board.mine) j["mine"] = rowJson(*board.mine, scene);
        reply(res, 200, j);
    });
}

}  // namespace bk::scores
