#pragma once
// The shape rule of every window host. A scene is laid out for a frame whose shape lies between
// the widest the layouts were made for (2:3) and the tallest the backgrounds cover (9:21); a
// window of another shape shows that frame whole and centred, with bands beside it, so a
// landscape monitor shows the game as a tall phone would. The running scene keeps the frame it
// was laid out for; the next one is laid out for the window as it is then.
#include "bk/Geometry.h"

namespace bk {
class Director;
class Renderer;
class Scene;
}  // namespace bk

namespace bk::host {

// The frame a scene is laid out for in a window of `window` pixels: the window itself when its
// shape lies between kWidestShape and kTallestShape, else the largest frame of the nearer of
// those shapes that fits.
inline constexpr float kWidestShape = 2.0f / 3.0f;  // width over height
inline constexpr float kTallestShape = 9.0f / 21.0f;
Size layoutForWindow(Size window);

// Where a frame laid out at `frame` pixels shows in a window of `window` pixels: as large as
// fits whole, its shape kept and centred, so bands appear only along the sides where the two
// shapes differ. A window pixel is frame pixel * scale + offset.
struct FrameFit {
    float x = 0, y = 0, scale = 1;
    bool operator==(const FrameFit& o) const { return x == o.x && y == o.y && scale == o.scale; }
};
FrameFit fitFrame(Size frame, Size window);
// The window's rectangle the frame fills.
Rect shownRect(const FrameFit& fit, Size frame);
// A window pixel (origin top-left) to a design point (origin lower-left) of a scene laid out at
// `frame` pixels with the fixed-width canvas of `designWidth` points. Points in the bands fall
// outside the canvas.
Vec2 windowPixelToDesign(const FrameFit& fit, Size frame, float designWidth, Vec2 pixel);

// The running scene shown in the window; each window host follows its window with this once a
// frame.
class SceneFit {
public:
    // The window is `pixels` now: the director lays the next scene out for it, and the renderer
    // shows the running scene fitted into it. A size of zero (a minimised window) changes nothing.
    void follow(Size pixels, Director& director, Renderer& renderer);

    // The frame the running scene was laid out for, and how it shows in the window.
    Size layout() const { return layout_; }
    // That frame in design points: `designWidth` across, the height its shape gives.
    Size layoutInPoints(float designWidth) const;
    const FrameFit& fit() const { return fit_; }

private:
    const Scene* scene_ = nullptr;
    Size layout_{0, 0};
    FrameFit fit_;
};

}  // namespace bk::host
