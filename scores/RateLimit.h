#pragma once
// Token buckets by key (a player, an address), in memory: `burst` requests at once, then one
// every `60 / perMinute` seconds.
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace bk::scores {

class RateLimit {
public:
    using Clock = std::chrono::steady_clock;

    RateLimit(double perMinute, double burst) : perSecond_(perMinute / 60.0), burst_(burst) {}

    // True (and one token taken) if `key` may go on now.
    bool allow(const std::string& key, Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double tokens;
        Clock::time_point at;
    };

    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    double perSecond_, burst_;
};

}  // namespace bk::scores
