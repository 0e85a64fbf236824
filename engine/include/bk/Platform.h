#pragma once
// The bridge to the app's platform part: named messages out, named callbacks in.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bk {

using MessageParams = std::map<std::string, std::string>;

struct PlatformMessage {
    std::string name;
    std::optional<MessageParams> params;  // "no dictionary" differs from "an empty dictionary"
};

using PlatformCallback = std::function<void(const std::optional<MessageParams>& params)>;

class PlatformBridge {
public:
    virtual ~PlatformBridge() = default;

    void send(const std::string& name) { deliver({name, std::nullopt}); }
    void send(const std::string& name, MessageParams params) { deliver({name, std::move(params)}); }

    // A callback the platform part may call by name; a group is removed as a whole.
    // `target` identifies the owner (for example the scene's address) for the caller's bookkeeping.
    void registerCallback(const std::string& group, const std::string& name, const void* target,
                          PlatformCallback callback);
    void removeGroup(const std::string& group);
    bool hasCallback(const std::string& name) const;
    // Called by the platform part (and tests); false when no callback of that name exists.
    bool invoke(const std::string& name, const std::optional<MessageParams>& params = std::nullopt);

protected:
    virtual void deliver(const PlatformMessage& message) = 0;

private:
    struct Entry {
        std::string group, name;
        const void* target;
        PlatformCallback callback;
    };
    std::vector<Entry> callbacks_;
};

// Keeps every message sent, for tests.
class RecordingPlatform : public PlatformBridge {
public:
    const std::vector<PlatformMessage>& messages() const { return messages_; }
    void clear() { messages_.clear(); }

protected:
    void deliver(const PlatformMessage& message) override { messages_.push_back(message); }

private:
    std::vector<PlatformMessage> messages_;
};

// What the host says about the device.
struct Device {
    std::string language = "en";        // "en", "zh-Hans", ...
    std::string platform = "linux";     // "linux", "android", "ios"
    std::optional<std::uint32_t> seed;  // a fixed seed from the host, in place of the time
};

}  // namespace bk
