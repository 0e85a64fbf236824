/*
 * Gives each request a number of its own, hands it to the browser's fetch and keeps its callback
 * under that number. The page's script queues each outcome as JSON on Module, and pump() empties
 * that queue in order of arrival, which may differ from the order of sending.
 */
#include "FetchScoreTransport.h"

#include <emscripten.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

// clang-format off
EM_JS(void, bk_score_fetch, (int id, const char* url, const char* method, const char* body,
                             const char* player, const char* secret), {
    var done = Module["bkScoreAnswers"] || (Module["bkScoreAnswers"] = []);
    var text = UTF8ToString(body);
    var headers = {};
    if (text) headers["Content-Type"] = "application/json";
    if (player) {
        // send() passes a null pointer for an empty player id, so such a request carries neither
        // header.
        headers["X-Player-Id"] = UTF8ToString(player);
        headers["X-Player-Secret"] = UTF8ToString(secret);
    }
    var init = { method: UTF8ToString(method), headers: headers, cache: "no-store",
                 credentials: "omit" };
    if (text) init.body = text;
    fetch(UTF8ToString(url), init).then(function (reply) {
        var retry = reply.headers.get("Retry-After") || "";
        // Only a plain count of seconds survives: "120" gives 120, while "5s" parses to 5 but
        // reads back differently and, like a date or no header, ends as -1.
        var seconds = parseInt(retry, 10);
        return reply.text().then(function (answer) {
            done.push({ id: id, status: reply.status, body: answer,
                        retry: String(seconds) === retry && seconds < 1e6 ? seconds : -1 });
        });
    }).catch(function (err) {
        // Status 0 means no full reply came; a failure while reading the body lands here too,
        // since that promise is returned above.
        done.push({ id: id, status: 0, body: "", retry: -1, error: String(err) });
    });
});
// The text is malloc'd for the caller to free; null means the queue is empty.
EM_JS(char*, bk_score_answer, (), {
    var done = Module["bkScoreAnswers"];
    if (!done || !done.length) return 0;
    var text = JSON.stringify(done.shift());
    var size = lengthBytesUTF8(text) + 1;
    var out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});
// clang-format on

namespace bk::web {

FetchScoreTransport::~FetchScoreTransport() = default;

void FetchScoreTransport::send(const std::string& service, host::ScoreRequest request, Done done) {
    const int id = next_++;
    waiting_[id] = std::move(done);
    const std::string url = service + request.path;
    bk_score_fetch(id, url.c_str(), request.method.c_str(), request.body.c_str(),
                   request.playerId.empty() ? nullptr : request.playerId.c_str(),
                   request.secret.c_str());
}

void FetchScoreTransport::pump() {
    while (char* text = bk_score_answer()) {
        const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
        std::free(text);
        if (!j.is_object() || !j.contains("id") || !j["id"].is_number_integer()) continue;
        const auto it = waiting_.find(j["id"].get<int>());
        if (it == waiting_.end()) continue;
        // The entry goes before the callback runs, so an id is answered at most once and the
        // callback may call send().
        Done done = std::move(it->second);
        waiting_.erase(it);
        host::ScoreAnswer answer;
        answer.status = j.value("status", 0);
        answer.body = j.value("body", "");
        answer.retryAfter = j.value("retry", -1);
        answer.error = j.value("error", "");
        done(answer);
    }
}

}  // namespace bk::web
