#pragma once
// The runs waiting for the score service, each its own file in the data folder's
// score-service/outbox/ (sub-NNNNNN.json), written whole before it is first sent and removed
// only once the service gave a final answer; so a crash, a kill or a service that is down
// loses none, and the next start sends what is left. A file there that cannot be read is
// logged and left as it is.
//
//   ScoreOutbox outbox(dataDir);
//   outbox.add(entry);        // before sending
//   for (const OutboxEntry& e : outbox.entries()) ...
//   outbox.remove(e.name);    // after the final answer
#include <string>
#include <vector>

#include "bk/FolderFiles.h"

namespace bk::host {

struct OutboxEntry {
    std::string name;     // sub-NNNNNN.json, set by add and entries
    std::string service;  // the address the ticket came from
    std::string player;   // the player who drew it
    std::string ticket;
    std::string scene;
    long score = 0;
    std::string record;  // the run record's text
};

class ScoreOutbox {
public:
    static constexpr const char* kFolder = "score-service";
    static constexpr const char* kOutboxFolder = "outbox";

    // An empty folder keeps nothing.
    explicit ScoreOutbox(std::string dataDir);

    // Writes the entry as a new file and sets its name; false (with `why`) when it could not.
    bool add(OutboxEntry& entry, std::string& why) const;
    // The entries there now, oldest first.
    std::vector<OutboxEntry> entries() const;
    bool remove(const std::string& name) const;

private:
    std::string dataDir_;
};

// DIR/score-service, the player's alone (0700), made first when `make`; empty, with `why`, when
// it cannot be opened.
Folder openScoreFolder(const std::string& dataDir, bool make, std::string& why);

// The entry as its file's text, and back ("" / false for text that is not one).
std::string formatOutboxEntry(const OutboxEntry& entry);
bool parseOutboxEntry(const std::string& text, OutboxEntry& entry);

}  // namespace bk::host
