#pragma once
// What a paused game shows: the scene dimmed, "Paused" and how to go on, in the game's
// language and font. The host draws it over the frozen scene; it is never a node of the scene.
#include <string>

#include "bk/Geometry.h"
#include "bk/Label.h"

namespace bk {
class Renderer;
}

namespace bk::host {

class PausedFrame {
public:
    // Over a frame whose visible area is `visible` design points (origin lower-left).
    void draw(Renderer& renderer, Size visible, const std::string& language);

    static std::string title(const std::string& language);
    static std::string hint(const std::string& language);

private:
    std::string language_;
    Ref<LabelTTF> title_, hint_;
};

}  // namespace bk::host
