/*
 * Passes a scene name to go_ at once, or parks it in held_ until poll() finds it ready.
 */
#include "SceneSwitch.h"

#include <utility>

namespace bk::web {

SceneSwitch::SceneSwitch(std::function<bool(const std::string&)> ready,
                         std::function<void(const std::string&)> go)
    : ready_(std::move(ready)), go_(std::move(go)) {}

bool SceneSwitch::request(const std::string& scene) {
    held_.clear();
    if (ready_(scene)) {
        go_(scene);
        return true;
    }
    held_ = scene;
    return false;
}

void SceneSwitch::poll() {
    if (held_.empty() || !ready_(held_)) return;
    const std::string scene = std::move(held_);
    // A moved-from string has unspecified content. Clearing before go_ also keeps a name held by a
    // request() made inside it.
    held_.clear();
    go_(scene);
}

}  // namespace bk::web
