#pragma once
// Renderer: draws batched triangles into a window or an offscreen picture through SDL2's
// renderer. Nodes hand it vertices in world design points; it maps them to pixels
// (x * s, height - y * s, s = the director's canvas scale), culls what lies outside the frame
// and batches consecutive draws sharing a texture and blend mode into one SDL_RenderGeometry
// call. Batches wholly hidden behind an opaque picture covering the whole target, drawn later
// in the same frame (and with no clip rectangle), are not sent at all. Every frame is drawn into a
// target (a texture, or the software renderer's surface) that outlives the frame, so the last frame
// can be read back (readPixel, savePng, saveJpeg) in a window as well as offscreen. A window's
// frame follows the window's size at beginFrame; the host passes pixelSize() on to
// Director::setFrameSize when the window is resized.
//
// SDL's renderer and its GL context belong to a thread of the renderer's own: the calls below
// record the frame, endFrame hands it over, and that thread draws and shows it while the caller
// builds the next (the page, which has one thread, draws it in place). Reads (readPixel,
// readFrame, savePng, a render texture's picture) wait until what came before them is drawn.
// The renderer is used from one thread, the one that made it.
//
// Offscreen, the renderer prefers SDL's "offscreen" video driver with EGL and SDL's OpenGL
// renderer (Mesa's llvmpipe without a display) and falls back to SDL's software renderer on a
// surface; rendererName() says which one is in use and creation logs it.
//
//   auto renderer = bk::Renderer::createOffscreen({640, 960});   // or createWindow(...)
//   auto& director = bk::Director::getInstance();
//   director.setFrameSize(renderer->pixelSize());
//   director.setRenderer(renderer.get());
//   renderer->beginFrame();
//   director.drawScene(*renderer);
//   renderer->endFrame();
//   bk::Color4B c = renderer->readPixel({160, 240});
//   renderer->savePng("shot.png");
//
// A node drawing itself (see Node::draw) builds its vertices with the transform it is given:
//
//   bk::Vertex quad[4];   // lower-left, lower-right, upper-left, upper-right
//   ...
//   renderer.drawQuad(texture, quad, bk::BlendMode::Normal);
//
// Textures live in the renderer's TextureCache (textures()); see Texture.h.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bk/Geometry.h"

struct SDL_Window;

namespace bk {

class Folder;
class Texture;
class TextureCache;

// Normal: straight (non-premultiplied) alpha, as PNG pictures hold it. Additive: the source,
// weighted by its alpha, is added to what is there (glows, particles).
enum class BlendMode { Normal, Additive };

// One corner of a triangle: position in world design points, colour (multiplies the texture),
// texture coordinates 0..1 with v growing downwards through the picture.
struct Vertex {
    Vec2 position;
    Color4B color;
    Vec2 uv;
};

class Renderer {
public:
    enum class Backend { Auto, OpenGL, Software };

    // A resizable window of `pixels`; null (and a log line) when no window can be made.
    static std::unique_ptr<Renderer> createWindow(const std::string& title, Size pixels,
                                                  bool vsync = true);
    // An offscreen picture of `pixels`. Auto tries OpenGL through EGL, then software; OpenGL or
    // Software alone give null (and a log line) when that one cannot be had.
    static std::unique_ptr<Renderer> createOffscreen(Size pixels, Backend backend = Backend::Auto);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // "opengl (offscreen EGL)", "software (offscreen surface)", "opengl (window)", ...
    const std::string& rendererName() const;
    bool isOffscreen() const;
    bool isSoftware() const;
    // The frame size in pixels. A window's size follows the window (checked at beginFrame).
    Size pixelSize() const;
    SDL_Window* window() const;  // null offscreen

    // A window's frame normally follows the window. Held, it keeps `frame` pixels drawn at
    // `scale` pixels per design point and is shown scaled into `shownAt` (window pixels, origin
    // top-left), the rest of the window black: a resized window keeps its scene whole this way.
    // pixelSize() is then the held size. Offscreen these do nothing.
    void holdWindowFrame(Size frame, float scale, Rect shownAt);
    void releaseWindowFrame();
    // A window whose frame fills it draws straight into the window, whose pixels are gone once
    // shown. A kept frame is drawn into a texture that outlasts the present instead, so the frame
    // shown last can still be read (readPixel, savePng) after endFrame. Reads between beginFrame
    // and endFrame always work; offscreen frames are always kept.
    void setFrameKept(bool kept);
    // Whether the frame begun last is drawn straight into the window.
    bool drawsIntoWindow() const;

    // --- the frame ------------------------------------------------------------------------------
    // Starts a frame cleared to `clear`.
    void beginFrame(Color4B clear = {0, 0, 0, 255});
    // Sends what is batched, and in a window shows the frame. The frame is drawn and shown on the
    // renderer's own thread while the caller goes on (the next frame waits for it); reads wait
    // for what was drawn before them.
    void endFrame();
    // Waits until every frame ended is drawn and shown.
    void finishDrawing();

    // --- drawing (between beginFrame and endFrame) ----------------------------------------------
    // Triangles of `texture` (null: solid colour). `indices` index `vertices`, three per triangle.
    void drawTriangles(const Texture* texture, const Vertex* vertices, std::size_t vertexCount,
                       const int* indices, std::size_t indexCount,
                       BlendMode blend = BlendMode::Normal);
    // Two triangles: corners lower-left, lower-right, upper-left, upper-right. A quad entirely
    // outside the frame or the clip rectangle is skipped.
    void drawQuad(const Texture* texture, const Vertex quad[4],
                  BlendMode blend = BlendMode::Normal);
    // A solid rectangle given in node space, drawn through `nodeToWorld`.
    void fillRect(const AffineTransform& nodeToWorld, const Rect& rect, Color4B color);
    // The whole target, ignoring the clip rectangle (fade overlays).
    void fillFrame(Color4B color);

    // Clip rectangles: `rect` in node space through `nodeToWorld`; its axis-aligned bounds
    // in pixels, intersected with the current clip, hold until the matching popClip.
    void pushClip(const AffineTransform& nodeToWorld, const Rect& rect);
    void popClip();

    // --- reading the last frame
    // ------------------------------------------------------------------- The colour at a design
    // point (origin lower-left) of the last frame drawn (transparent black outside the frame).
    // Called during a frame, it reads what has been drawn so far.
    Color4B readPixel(Vec2 designPoint);
    // The same by pixel, origin top-left.
    Color4B readPixelAt(int x, int y);
    // The whole last frame: pixelSize() pixels, RGBA, rows top-down; empty when it cannot be
    // read. For looking at many pixels at once.
    std::vector<uint8_t> readFrame();
    // The last frame as a file; false (and a log line) when it cannot be written. With a
    // `canvas` larger than the frame, the frame sits centred on black bands filling it, as a
    // window of that size shows a scene of another shape.
    bool savePng(const std::string& path, Size canvas = {});
    // The same as `name` in an opened folder, whatever its path names by now; `why` says why
    // it was not written.
    bool savePng(const Folder& folder, const std::string& name, std::string& why, Size canvas = {});
    bool saveJpeg(const std::string& path, int quality = 90);

    TextureCache& textures();

    struct FrameStats {
        int drawCalls = 0;      // SDL_RenderGeometry calls
        int triangles = 0;      // triangles sent
        int culledQuads = 0;    // quads skipped as off the frame or wholly transparent
        int hiddenBatches = 0;  // batches not sent: an opaque picture drawn later covers them
    };
    // Counts of the last finished frame.
    const FrameStats& lastFrameStats() const;

    // For measuring the engine against bare SDL: while recording, each frame begun keeps its
    // calls to SDL (clears, clip rectangles, triangles with their texture and blend mode) in
    // place of the last frame's. replayRecording sends the kept frame to SDL again with nothing
    // of the engine in between, as a program drawing the same triangles with SDL alone would,
    // and finishes it like endFrame; false when nothing was recorded.
    void setRecording(bool on);
    bool replayRecording();

    // Engine internals (render textures, texture upload); not for game code.
    struct Impl;
    Impl& impl() { return *impl_; }

private:
    explicit Renderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace bk
