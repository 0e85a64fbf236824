/*
 * Tracks which requested pictures a run still owes. due() asks without changing anything, so the
 * host can decide whether to draw; take() hands out the files and marks them, after which due()
 * and untaken() pass over them.
 */
#include "ShotPlan.h"

#include <cstring>

namespace bk::host {

bool ShotPlan::matches(const ShotRequest& shot, long frame, bool last) const {
    // With frame 99 as the last, a request for 99 and one for kLastFrame both match.
    return shot.frame == frame || (last && shot.frame == ShotRequest::kLastFrame);
}

bool ShotPlan::due(long frame, bool last) const {
    for (std::size_t i = 0; i < shots_.size(); ++i) {
        if (!taken_[i] && matches(shots_[i], frame, last)) return true;
    }
    return false;
}

std::vector<std::string> ShotPlan::take(long frame, bool last) {
    std::vector<std::string> files;
    for (std::size_t i = 0; i < shots_.size(); ++i) {
        if (!taken_[i] && matches(shots_[i], frame, last)) {
            taken_[i] = true;
            files.push_back(shots_[i].file);
        }
    }
    return files;
}

std::vector<ShotRequest> ShotPlan::untaken() const {
    std::vector<ShotRequest> out;
    for (std::size_t i = 0; i < shots_.size(); ++i) {
        if (!taken_[i]) out.push_back(shots_[i]);
    }
    return out;
}

DrawPolicy drawPolicyFromEnv(const char* value) {
    if (value && std::strcmp(value, "shots") == 0) return DrawPolicy::ShotsOnly;
    return DrawPolicy::EveryFrame;
}

}  // namespace bk::host
