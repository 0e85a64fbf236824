/*
 * Turns drawing in design points into pixel vertices, culls what cannot be seen and appends the
 * rest to a batch in Impl. Impl also holds the stack of targets, each with its own scale and
 * clips; the first is the frame and the top one receives the drawing. Queued vertices carry no
 * clip or target of their own, so the batch is flushed before either changes. Reading and saving
 * go to the frame, even while drawing is redirected elsewhere.
 */
#include "bk/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "PictureFile.h"
#include "backend/PixelMath.h"
#include "backend/RendererImpl.h"
#include "bk/Director.h"
#include "bk/Log.h"

namespace bk {

namespace {

// Two triangles sharing the edge between corners 1 and 2. Every quad here must list its corners as
// bottom-left, bottom-right, top-left, top-right.
constexpr int kQuadIndices[6] = {0, 1, 2, 2, 1, 3};

int pixels(float v) {
    return roundToInt(v, 1, kMaxPixels);
}

// Rectangles that do not meet give a zero side, not a negative one: 0..10 and 20..30 give x0 = 20,
// x1 = 10 and a width of 0.
SDL_Rect intersect(const SDL_Rect& a, const SDL_Rect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Starts inside out, so the first point added sets all four sides.
struct Bounds {
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    void add(const SDL_FPoint& p) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    // Merely touching an edge counts as outside. The test uses the bounding box, so a rotated
    // shape near a corner may pass without covering a pixel.
    bool outside(const SDL_Rect& r) const {
        return r.w <= 0 || r.h <= 0 || x1 <= r.x || y1 <= r.y || x0 >= r.x + r.w || y0 >= r.y + r.h;
    }
};

// Design points of the current target to its pixels (origin top-left).
struct ToPixels {
    // Pixels per design point, and the target's height in pixels.
    float s, h;
    SDL_Vertex operator()(const Vertex& v) const {
        SDL_Vertex out;
        // Flips y, as points run upwards and pixels down: with s = 2 and h = 640, the point (10,
        // 20) lands on pixel position (20, 600).
        out.position = {v.position.x * s, h - v.position.y * s};
        out.color = {v.color.r, v.color.g, v.color.b, v.color.a};
        out.tex_coord = {v.uv.x, v.uv.y};
        return out;
    }
};

}  // namespace

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Renderer::~Renderer() {
    // Clears the Director's pointer only if it still names this renderer, so one set in its place
    // is left alone.
    if (Director* d = Director::instanceIfAlive(); d && d->renderer() == this)
        d->setRenderer(nullptr);
}

std::unique_ptr<Renderer> Renderer::createWindow(const std::string& title, Size size, bool vsync) {
    auto impl = std::make_unique<Impl>();
    if (!impl->initWindow(title, pixels(size.width), pixels(size.height), vsync)) return nullptr;
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

std::unique_ptr<Renderer> Renderer::createOffscreen(Size size, Backend backend) {
    const int w = pixels(size.width), h = pixels(size.height);
    // Software skips OpenGL altogether, OpenGL fails if it cannot start, and any other choice
    // tries OpenGL first and then falls back.
    if (backend != Backend::Software) {
        auto impl = std::make_unique<Impl>();
        if (impl->initOffscreenGl(w, h))
            return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
        if (backend == Backend::OpenGL) return nullptr;
        log("renderer: falling back to the software renderer");
    }
    // A fresh Impl, so nothing left by a failed OpenGL start carries over into the software one.
    auto impl = std::make_unique<Impl>();
    if (!impl->initSoftware(w, h)) return nullptr;
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

const std::string& Renderer::rendererName() const {
    return impl_->name;
}
bool Renderer::isOffscreen() const {
    return impl_->offscreen;
}
bool Renderer::isSoftware() const {
    return impl_->software;
}
SDL_Window* Renderer::window() const {
    return isOffscreen() ? nullptr : impl_->window;
}
TextureCache& Renderer::textures() {
    return *impl_->textures;
}
const Renderer::FrameStats& Renderer::lastFrameStats() const {
    return impl_->lastStats;
}

Size Renderer::pixelSize() const {
    int w = impl_->width, h = impl_->height;
    if (!isOffscreen()) impl_->windowFrameSize(w, h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

// --- the frame
// -------------------------------------------------------------------------------------

void Renderer::beginFrame(Color4B clear) {
    impl_->begin(clear);  // may remake the frame for a resized window
    // Set after begin(), since the frame may have been remade there. While something is held, its
    // own scale wins over the Director's canvas scale.
    impl_->targets.front().scale =
        impl_->held ? impl_->held->scale : Director::getInstance().getCanvasScale();
}

void Renderer::endFrame() {
    impl_->end();
}

void Renderer::finishDrawing() {
    impl_->sync();
}

void Renderer::setRecording(bool on) {
    impl_->recording = on;
    // Starting a recording drops the previous one; stopping keeps it for replayRecording().
    if (on) impl_->recorded.clear();
}

bool Renderer::replayRecording() {
    return impl_->replay();
}

// --- drawing
// -----------------------------------------------------------------------------------------

void Renderer::drawQuad(const Texture* texture, const Vertex quad[4], BlendMode blend) {
    Impl& m = *impl_;
    const Impl::Target& t = m.top();
    const ToPixels toPixels{t.scale, static_cast<float>(t.h)};
    SDL_Vertex v[4];
    Bounds b;
    int alpha = 0;
    for (int i = 0; i < 4; ++i) {
        v[i] = toPixels(quad[i]);
        b.add(v[i].position);
        // The OR is zero only if all four alphas are. One visible corner is enough to draw,
        // because colour is blended across the quad.
        alpha |= v[i].color.a;
    }
    // Wholly transparent corners change no pixel under either blend mode.
    if (alpha == 0 || b.outside(m.visibleRect())) {
        ++m.stats.culledQuads;
        return;
    }
    GpuTexture* st = nullptr;
    // Uploaded only after the culling test, so an unseen quad costs no upload. If the upload
    // fails, the quad is dropped, not drawn untextured.
    if (texture && !(st = m.upload(texture))) return;
    const SDL_BlendMode mode = m.blendFor(texture, blend, v, 4);
    // The last argument is true only for an unblended quad that covers the whole target;
    // coversTarget is not even asked when blending is on.
    m.append(st, mode, v, 4, kQuadIndices, 6,
             mode == SDL_BLENDMODE_NONE && m.coversTarget(v, 4, kQuadIndices, 6));
}

void Renderer::drawTriangles(const Texture* texture, const Vertex* vertices,
                             std::size_t vertexCount, const int* indices, std::size_t indexCount,
                             BlendMode blend) {
    Impl& m = *impl_;
    if (vertexCount == 0 || indexCount < 3) return;
    // Drops a trailing partial triangle: 8 indices become 6.
    indexCount -= indexCount % 3;
    // All indices are checked before anything is queued, so one bad index skips the whole mesh and
    // never leaves half of it drawn.
    for (std::size_t i = 0; i < indexCount; ++i) {
        if (indices[i] < 0 || static_cast<std::size_t>(indices[i]) >= vertexCount) {
            log("renderer: triangle index %d out of %zu vertices; mesh skipped", indices[i],
                vertexCount);
            return;
        }
    }
    const Impl::Target& t = m.top();
    const ToPixels toPixels{t.scale, static_cast<float>(t.h)};
    // The buffer is kept in Impl and reused, so its contents last only until the next mesh.
    m.scratch.resize(vertexCount);
    Bounds b;
    int alpha = 0;
    for (std::size_t i = 0; i < vertexCount; ++i) {
        m.scratch[i] = toPixels(vertices[i]);
        b.add(m.scratch[i].position);
        alpha |= m.scratch[i].color.a;
    }
    if (alpha == 0 || b.outside(m.visibleRect())) {
        // A culled mesh counts as one here, however many triangles it has.
        ++m.stats.culledQuads;
        return;
    }
    GpuTexture* st = nullptr;
    if (texture && !(st = m.upload(texture))) return;
    const int nv = static_cast<int>(vertexCount), ni = static_cast<int>(indexCount);
    const SDL_BlendMode mode = m.blendFor(texture, blend, m.scratch.data(), nv);
    m.append(st, mode, m.scratch.data(), nv, indices, ni,
             mode == SDL_BLENDMODE_NONE && m.coversTarget(m.scratch.data(), nv, indices, ni));
}

void Renderer::fillRect(const AffineTransform& nodeToWorld, const Rect& rect, Color4B color) {
    // In the corner order kQuadIndices expects. There is no texture, so the texture coordinates
    // stay at zero.
    const Vec2 corners[4] = {{rect.minX(), rect.minY()},
                             {rect.maxX(), rect.minY()},
                             {rect.minX(), rect.maxY()},
                             {rect.maxX(), rect.maxY()}};
    Vertex quad[4];
    for (int i = 0; i < 4; ++i) quad[i] = {nodeToWorld.apply(corners[i]), color, {0, 0}};
    drawQuad(nullptr, quad, BlendMode::Normal);
}

void Renderer::fillFrame(Color4B color) {
    Impl& m = *impl_;
    const Impl::Target& t = m.top();
    // Draws what is queued while the present clip still applies; the second flush below draws the
    // fill before the clip comes back.
    m.flush();
    m.clipOff();
    const float w = static_cast<float>(t.w), h = static_cast<float>(t.h);
    const SDL_Color c{color.r, color.g, color.b, color.a};
    // Already in pixels with y running down, so the bottom corners are the ones at h. This skips
    // ToPixels and covers the target at any scale.
    const SDL_Vertex v[4] = {
        {{0, h}, c, {0, 0}}, {{w, h}, c, {0, 0}}, {{0, 0}, c, {0, 0}}, {{w, 0}, c, {0, 0}}};
    m.append(nullptr, SDL_BLENDMODE_BLEND, v, 4, kQuadIndices, 6);
    m.flush();
    m.applyClip();
}

void Renderer::pushClip(const AffineTransform& nodeToWorld, const Rect& rect) {
    Impl& m = *impl_;
    Impl::Target& t = m.top();
    Bounds b;
    const Vec2 corners[4] = {{rect.minX(), rect.minY()},
                             {rect.maxX(), rect.minY()},
                             {rect.minX(), rect.maxY()},
                             {rect.maxX(), rect.maxY()}};
    // A clip is an upright pixel rectangle, so a rotated one is widened to its bounding box.
    for (const Vec2& c : corners) {
        const Vec2 w = nodeToWorld.apply(c);
        b.add({w.x * t.scale, t.h - w.y * t.scale});
    }
    // Whole pixels whose centres lie inside the rectangle.
    const int x0 = roundToInt(b.x0, 0, t.w), y0 = roundToInt(b.y0, 0, t.h);
    const int x1 = roundToInt(b.x1, 0, t.w), y1 = roundToInt(b.y1, 0, t.h);
    // Cut to what is visible now, so a nested clip can only shrink the area. Each entry is thus
    // complete in itself, and popClip() just returns to the one before.
    const SDL_Rect r =
        intersect(m.visibleRect(), {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)});
    // Quads queued so far belong to the old clip and must be drawn before the new one takes
    // effect.
    m.flush();
    t.clips.push_back(r);
    m.applyClip();
}

void Renderer::popClip() {
    Impl& m = *impl_;
    // Clips belong to the top target, so a stray pop while drawing is redirected cannot remove one
    // of the frame's clips.
    if (m.top().clips.empty()) {
        log("renderer: popClip without pushClip ignored");
        return;
    }
    m.flush();
    m.top().clips.pop_back();
    m.applyClip();
}

// --- reading
// -----------------------------------------------------------------------------------------

Color4B Renderer::readPixel(Vec2 p) {
    const Impl::Target& frame = impl_->targets.front();
    const float s = frame.scale;
    // The limits reach one step past each side, so a point off the frame stays off it and
    // readPixelAt() returns transparent black. With scale 2 and height 640, (10.2, 5.1) reads
    // pixel (20, 629).
    return readPixelAt(floorToInt(p.x * s, -1, frame.w),
                       floorToInt(frame.h - p.y * s, -1, frame.h));
}

namespace {
// Runs `fn` with the frame as the current target.
template <class Fn>
bool onFrame(Renderer::Impl& m, Fn fn) {
    // With a single target the frame is already current, and `fn` runs without any switching.
    const bool redirected = m.targets.size() > 1;
    if (redirected) {
        // Queued drawing belongs to the redirected target and must reach it before the switch.
        m.flush();
        m.setTarget(m.targets.front().gpu);
    }
    const bool ok = fn();
    if (redirected) {
        // Restored whether or not `fn` succeeded, with the target's clip put back, so later
        // drawing carries on as before.
        m.setTarget(m.top().gpu);
        m.applyClip();
    }
    return ok;
}
}  // namespace

Color4B Renderer::readPixelAt(int x, int y) {
    Impl& m = *impl_;
    if (x < 0 || y < 0 || x >= m.width || y >= m.height) return {0, 0, 0, 0};
    uint8_t px[4] = {0, 0, 0, 0};
    onFrame(m, [&] { return m.readPixels({x, y, 1, 1}, px); });
    return {px[0], px[1], px[2], px[3]};
}

std::vector<uint8_t> Renderer::readFrame() {
    Impl& m = *impl_;
    std::vector<uint8_t> px(static_cast<std::size_t>(m.width) * m.height * 4);
    const bool ok = onFrame(m, [&] { return m.readPixels({0, 0, m.width, m.height}, px.data()); });
    // An empty vector is how the caller learns that the read failed.
    if (!ok) px.clear();
    return px;
}

namespace {
// The last frame on `canvas` as a picture, handed to `write`; `shown` names the file in the log.
bool saveFrame(Renderer::Impl& m, Size canvas, const std::string& shown, std::string& why,
               const std::function<bool(SDL_Surface*, std::string& why)>& write) {
    // The canvas can only enlarge the picture: a side smaller than the frame's is ignored, so the
    // frame is never cropped.
    const int w = std::max(m.width, clampToInt(canvas.width, 0, kMaxPixels));
    const int h = std::max(m.height, clampToInt(canvas.height, 0, kMaxPixels));
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!shot) {
        why = "no memory for a " + std::to_string(w) + " x " + std::to_string(h) + " picture";
        log("renderer: %s", why.c_str());
        return false;
    }
    bool ok = onFrame(m, [&] {
        // At equal sizes the pixels go straight into the surface, whose 32-bit rows are as long as
        // the frame's.
        if (w == m.width && h == m.height)
            return m.readPixels({0, 0, m.width, m.height}, static_cast<uint8_t*>(shot->pixels));
        std::vector<uint8_t> frame(static_cast<std::size_t>(m.width) * m.height * 4);
        if (!m.readPixels({0, 0, m.width, m.height}, frame.data())) return false;
        // Opaque black around the frame, which is centred: 800 pixels on a canvas of 1000 leave
        // 100 on each side.
        SDL_FillRect(shot, nullptr, SDL_MapRGBA(shot->format, 0, 0, 0, 255));
        const int x0 = (w - m.width) / 2, y0 = (h - m.height) / 2;
        // Copied row by row, as the surface's rows may be longer than the frame's.
        for (int y = 0; y < m.height; ++y)
            std::memcpy(static_cast<uint8_t*>(shot->pixels) + (y0 + y) * shot->pitch + x0 * 4,
                        frame.data() + static_cast<std::size_t>(y) * m.width * 4,
                        static_cast<std::size_t>(m.width) * 4);
        return true;
    });
    if (!ok) {
        why = "the frame cannot be read";
    } else {
        ok = write(shot, why);
        if (!ok) log("renderer: cannot write \"%s\": %s", shown.c_str(), why.c_str());
    }
    // Freed once `write` has returned, so `write` must not keep the surface.
    SDL_FreeSurface(shot);
    return ok;
}
}  // namespace

bool Renderer::savePng(const std::string& path, Size canvas) {
    // Not passed on to the caller; with this overload the reason for a failure appears only in the
    // log.
    std::string why;
    return saveFrame(*impl_, canvas, path, why, [&](SDL_Surface* shot, std::string& failure) {
        // The 0 is a filler: quality is read only when encoding JPEG.
        return writePictureFile(shot, path, PictureFormat::Png, 0, failure);
    });
}
bool Renderer::savePng(const Folder& folder, const std::string& name, std::string& why,
                       Size canvas) {
    return saveFrame(
        *impl_, canvas, folder.pathOf(name), why, [&](SDL_Surface* shot, std::string& failure) {
            return writePictureFile(shot, folder, name, PictureFormat::Png, 0, failure);
        });
}
bool Renderer::saveJpeg(const std::string& path, int quality) {
    std::string why;
    // The empty canvas leaves the picture at the frame's own size.
    return saveFrame(*impl_, {}, path, why, [&](SDL_Surface* shot, std::string& failure) {
        return writePictureFile(shot, path, PictureFormat::Jpeg, quality, failure);
    });
}

}  // namespace bk
