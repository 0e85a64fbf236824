#pragma once
// A short note the host shows over the scene ("Copied to the clipboard"): light text in the
// game's font on a dark band near the foot of the screen, readable on any background, for about
// two seconds, then fading. It is drawn after the scene, never a node of it, and nothing waits
// for it.
#include <string>

#include "bk/Geometry.h"
#include "bk/Label.h"

namespace bk {
class Renderer;
}

namespace bk::host {

class NoteOverlay {
public:
    static constexpr double kShownSeconds = 2.0;
    static constexpr double kFadeSeconds = 0.3;  // at the end of those

    // Replaces any note shown. `now` in seconds on any steady clock.
    void show(const std::string& text, const std::string& font, double now);
    bool showing(double now) const;
    const std::string& text() const { return text_; }
    // Over a frame whose visible area is `visible` design points (origin lower-left).
    void draw(Renderer& renderer, Size visible, double now);

private:
    Ref<LabelTTF> label_;
    std::string text_;
    double since_ = -1;
};

}  // namespace bk::host
