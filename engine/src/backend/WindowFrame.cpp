// A window's frame held at the size its scene was laid out for while the window has another.
#include <cmath>

#include "RendererImpl.h"

namespace bk {

void Renderer::holdWindowFrame(Size frame, float scale, Rect shownAt) {
    if (isOffscreen() || frame.width < 1 || frame.height < 1 || !(scale > 0)) return;
    Impl::HeldFrame held;
    held.w = static_cast<int>(frame.width);
    held.h = static_cast<int>(frame.height);
    held.scale = scale;
    held.shownAt = {static_cast<int>(std::lround(shownAt.origin.x)),
                    static_cast<int>(std::lround(shownAt.origin.y)),
                    static_cast<int>(std::lround(shownAt.size.width)),
                    static_cast<int>(std::lround(shownAt.size.height))};
    impl_->held = held;
}

void Renderer::releaseWindowFrame() {
    impl_->held.reset();
}

void Renderer::setFrameKept(bool kept) {
    impl_->keepFrame = kept;
}

bool Renderer::drawsIntoWindow() const {
    return impl_->direct;
}

void Renderer::Impl::windowFrameSize(int& w, int& h) const {
    if (held) {
        w = held->w;
        h = held->h;
        return;
    }
    SDL_GetWindowSizeInPixels(window, &w, &h);  // not the target texture's size
}

const SDL_Rect* Renderer::Impl::shownRect() const {
    return held ? &held->shownAt : nullptr;
}

}  // namespace bk
