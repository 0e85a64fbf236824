/*
 * Redirects drawing into an offscreen target and keeps the result as a picture that can be shown
 * as a node or saved. begin() pushes a target on the renderer, and end() reads its pixels back
 * into `picture_` and destroys it. Between the two, `drawing_` holds the renderer; while it is
 * null, the drawing calls do nothing.
 */
#include "bk/RenderTexture.h"

#include <algorithm>
#include <cmath>

#include "PictureFile.h"
#include "backend/PixelMath.h"
#include "backend/RendererImpl.h"
#include "bk/Director.h"
#include "bk/FileUtils.h"
#include "bk/Log.h"

namespace bk {

namespace {
uint8_t channel(float v) {
    return static_cast<uint8_t>(roundToInt(v * 255, 0, 255));
}
}  // namespace

RenderTexture::RenderTexture() {
    setAnchorPoint({0.5f, 0.5f});
}

RenderTexture::~RenderTexture() {
    // A texture dropped between begin() and end() must still take its target off the renderer's
    // stack.
    end();
}

Ref<RenderTexture> RenderTexture::create(float widthPoints, float heightPoints) {
    auto rt = std::make_shared<RenderTexture>();
    const float scale = Director::getInstance().getContentScaleFactor();
    // The pixel sides are at least 1 even where the content size is 0, so there is a target to
    // make. At scale 2, 100 points become 200 pixels.
    rt->pw_ = roundToInt(widthPoints * scale, 1, kMaxPixels);
    rt->ph_ = roundToInt(heightPoints * scale, 1, kMaxPixels);
    rt->setContentSize({std::max(0.0f, widthPoints), std::max(0.0f, heightPoints)});
    return rt;
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    begin();
    // begin() may have copied the earlier picture in; this clear replaces it. If begin() failed,
    // `drawing_` is null and there is nothing to clear.
    if (drawing_) drawing_->impl().clearTarget({channel(r), channel(g), channel(b), channel(a)});
}

void RenderTexture::begin() {
    if (drawing_) return;
    Renderer* renderer = Director::getInstance().renderer();
    if (!renderer) {
        log("render texture: no renderer; nothing is drawn");
        return;
    }
    Renderer::Impl& m = renderer->impl();
    GpuTexture* target = m.createTarget(pw_, ph_);
    if (!target) {
        log("render texture: cannot make a %d x %d target; nothing is drawn", pw_, ph_);
        return;
    }
    // Set only once the target exists, so after a failed begin() the matching end() does not pop a
    // target that was never pushed.
    drawing_ = renderer;
    target_ = target;
    m.pushTarget(target, pw_, ph_, Director::getInstance().getContentScaleFactor());
    m.clearTarget({0, 0, 0, 0});
    // Starts from the picture of the previous end(), so drawing adds up over several begin/end
    // pairs.
    if (picture_) m.copyIn(picture_.get());
}

void RenderTexture::drawNode(Node& node) {
    // Starts from the identity transform, full opacity and white, so the node's parents have no
    // effect on the result.
    if (drawing_) node.visit(*drawing_, AffineTransform::identity(), 255, Color3B::white());
}

void RenderTexture::drawScene() {
    if (drawing_) Director::getInstance().drawScene(*drawing_);
}

void RenderTexture::end() {
    if (!drawing_) return;
    Renderer::Impl& m = drawing_->impl();
    std::vector<uint8_t> pixels(static_cast<std::size_t>(pw_) * ph_ * 4);
    // Read while the target is still on top of the stack. If the read fails, the earlier picture
    // is kept.
    if (m.readPixels({0, 0, pw_, ph_}, pixels.data())) {
        picture_ = Texture::fromPixels(pixels.data(), pw_, ph_);
    }
    // Popped before it is destroyed, so the renderer does not go on drawing to a dead target.
    m.popTarget();
    m.destroyTarget(static_cast<GpuTexture*>(target_));
    target_ = nullptr;
    drawing_ = nullptr;
}

bool RenderTexture::saveToFile(const std::string& name, bool jpeg) {
    if (name.empty() || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos || name == "." ||
        name.find("..") != std::string::npos) {
        log("render texture: refusing to save as \"%s\" (a plain file name is needed)",
            name.c_str());
        return false;
    }
    if (!picture_) {
        log("render texture: nothing drawn yet; \"%s\" not saved", name.c_str());
        return false;
    }
    const std::string& dir = Director::getInstance().files().writablePath();
    if (dir.empty()) {
        log("render texture: no writable folder; \"%s\" not saved", name.c_str());
        return false;
    }
    std::string why;
    const Folder folder = Folder::open(dir, why);
    if (!folder.isOpen()) {
        log("render texture: cannot save \"%s\" in %s (%s)", name.c_str(), dir.c_str(),
            why.c_str());
        return false;
    }
    const std::string path = folder.pathOf(name);
    // The surface borrows the picture's pixels without copying them, so `picture_` must stay
    // unchanged until SDL_FreeSurface.
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(picture_->pixels().data()), pw_,
                                           ph_, 32, pw_ * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        log("render texture: cannot save \"%s\": %s", path.c_str(), SDL_GetError());
        return false;
    }
    const bool ok =
        writePictureFile(s, folder, name, jpeg ? PictureFormat::Jpeg : PictureFormat::Png, 90, why);
    if (!ok) log("render texture: cannot write \"%s\": %s", path.c_str(), why.c_str());
    SDL_FreeSurface(s);
    return ok;
}

void RenderTexture::draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t opacity,
                         Color3B color) {
    if (!picture_ || &renderer == drawing_) return;  // never draw into itself
    const Color4B tint(color, opacity);
    const Size s = getContentSize();
    // Points run upwards but the picture's rows run down from the top, so the bottom corners take
    // v = 1 and the top ones v = 0.
    const Vertex quad[4] = {{nodeToWorld.apply({0, 0}), tint, {0, 1}},
                            {nodeToWorld.apply({s.width, 0}), tint, {1, 1}},
                            {nodeToWorld.apply({0, s.height}), tint, {0, 0}},
                            {nodeToWorld.apply({s.width, s.height}), tint, {1, 0}}};
    renderer.drawQuad(picture_.get(), quad, BlendMode::Normal);
}

}  // namespace bk
