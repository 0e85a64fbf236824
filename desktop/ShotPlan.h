#pragma once
// The pictures a run owes (--shot) and what a headless run draws.
#include <string>
#include <vector>

#include "CommandLine.h"

namespace bk::host {

// The --shot requests of a run. A frame's pictures are owed once the frame is drawn; -1 ones are
// owed by the last frame.
class ShotPlan {
public:
    explicit ShotPlan(std::vector<ShotRequest> shots)
        : shots_(std::move(shots)), taken_(shots_.size(), false) {}

    // Whether frame `frame` (the run's last when `last`) owes a picture, so it must be drawn.
    bool due(long frame, bool last) const;
    // The files frame `frame` owes, each handed out once.
    std::vector<std::string> take(long frame, bool last);
    // Requests never taken (their frame was not reached), for the closing report.
    std::vector<ShotRequest> untaken() const;

private:
    bool matches(const ShotRequest& shot, long frame, bool last) const;
    std::vector<ShotRequest> shots_;
    std::vector<bool> taken_;
};

// What a headless run draws: every frame (the default, so what the game reads from the screen
// is what a player would see), or only the frames that are shot (BRAKKEL_DRAW=shots).
enum class DrawPolicy { EveryFrame, ShotsOnly };
DrawPolicy drawPolicyFromEnv(const char* value);  // BRAKKEL_DRAW; null or unknown: EveryFrame

}  // namespace bk::host
