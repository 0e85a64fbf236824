#pragma once
// A switch to another scene by name that waits for the scene's content: the page fetches the
// other scenes' files while the first one plays, and a scene must never start on a file that is
// still on its way. The switch asked for last wins; while it waits, the running scene goes on.
#include <functional>
#include <string>

namespace bk::web {

class SceneSwitch {
public:
    // ready: whether the scene's files are all there (and, when not, a prompt to fetch them
    // first); go: the switch itself.
    SceneSwitch(std::function<bool(const std::string&)> ready,
                std::function<void(const std::string&)> go);

    // Switches at once when the files are there, else holds the switch. False when held.
    bool request(const std::string& scene);
    // Once a frame: a held switch whose files have arrived goes now.
    void poll();
    const std::string& held() const { return held_; }

private:
    std::function<bool(const std::string&)> ready_;
    std::function<void(const std::string&)> go_;
    std::string held_;
};

}  // namespace bk::web
