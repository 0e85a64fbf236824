#include "RateLimit.h"

#include <algorithm>

namespace bk::scores {

namespace {
// Past this many keys the full buckets are dropped: a full bucket is the same as none.
constexpr std::size_t kMaxKeys = 100000;
}  // namespace

bool RateLimit::allow(const std::string& key, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    const auto refilled = [&](const Bucket& b) {
        const double seconds = std::chrono::duration<double>(now - b.at).count();
        return std::min(burst_, b.tokens + std::max(0.0, seconds) * perSecond_);
    };
    if (buckets_.size() >= kMaxKeys) {
        for (auto it = buckets_.begin(); it != buckets_.end();)
            it = refilled(it->second) >= burst_ ? buckets_.erase(it) : std::next(it);
    }
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
    Bucket& b = it->second;
    if (!fresh) b.tokens = refilled(b);
    b.at = now;
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
}

}  // namespace bk::scores
