#include "WindowSession.h"

#include "MessageLog.h"
#include "bk/Director.h"
#include "bk/Log.h"
#include "bk/Renderer.h"
#include "shared/GameFonts.h"

namespace bk::host {

WindowSession::WindowSession(Setup setup)
    : setup_(std::move(setup)),
      pointers_(
          setup_.touched ? setup_.touched : PointerTouches::Sink([this](const PointerTouch& touch) {
              deliver(touchEventOf(touchPhaseOf(touch.kind), touch.id, touch.at),
                      Lifecycle::Cause::Window);
          })) {}

void WindowSession::deliver(const TouchEvent& event, Lifecycle::Cause cause) {
    switch (event.kind) {
        case TouchEvent::Kind::Background:
            apply(lifecycle_.background(cause));
            return;
        case TouchEvent::Kind::Foreground:
            apply(lifecycle_.foreground(cause));
            return;
        case TouchEvent::Kind::Pause:
            togglePause();
            return;
        case TouchEvent::Kind::Quit:
            tell(event);
            return;
        case TouchEvent::Kind::Down:
            // A tap ends the pause key's pause; the game never sees it.
            if (lifecycle_.pausedByKey()) {
                togglePause();
                return;
            }
            [[fallthrough]];
        default:
            tell(event);
            Director::getInstance().queueTouch(touchPhaseOf(event.kind), event.id,
                                               {event.x, event.y});
    }
}

void WindowSession::tell(TouchEvent event) const {
    if (observers_.empty()) return;
    event.frame = setup_.frame ? setup_.frame() : 0;
    for (const Observer& observer : observers_) observer(event);
}

bool WindowSession::handle(const SDL_Event& event, SDL_Window* window) {
    if (lifecycle_.pausedByKey() && PointerTouches::isPress(event)) {
        togglePause();  // the tap that ends the pause is not the game's
        return true;
    }
    return pointers_.handle(event, pointerView(window), lifecycle_.inBackground());
}

PointerTouches::View WindowSession::pointerView(SDL_Window* window) const {
    return {window, sceneFit_.layout(), sceneFit_.fit(),
            Director::getInstance().getDesignResolutionSize().width};
}

void WindowSession::follow(Renderer& renderer) {
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(renderer.window(), &w, &h);
    sceneFit_.follow({static_cast<float>(w), static_cast<float>(h)}, Director::getInstance(),
                     renderer);
}

Size WindowSession::visibleInPoints() const {
    return sceneFit_.layoutInPoints(Director::getInstance().getDesignResolutionSize().width);
}

void WindowSession::update(float dt) {
    Director::getInstance().mainLoop(dt);
}

void WindowSession::draw(Renderer& renderer, Size visible,
                         const std::function<void()>& beforePresent) {
    renderer.beginFrame();
    Director::getInstance().drawScene(renderer);
    drawLayers(renderer, visible);
    if (beforePresent) beforePresent();
    renderer.endFrame();
}

void WindowSession::drawLayers(Renderer& renderer, Size visible) {
    if (visible.width <= 0) return;
    if (lifecycle_.pausedInSight()) pausedFrame_.draw(renderer, visible, setup_.language);
    const double now = setup_.now ? setup_.now() : 0;
    if (note_.showing(now)) note_.draw(renderer, visible, now);
}

void WindowSession::showNote(Note note) {
    const std::string text = noteText(note, setup_.language, setup_.pictureFolder);
    bk::log("%s: note \"%s\"", setup_.logName.c_str(), text.c_str());
    note_.show(text, game::fontForLanguage(setup_.language), setup_.now ? setup_.now() : 0);
}

void WindowSession::answerThrough(MessageLog& log, PlatformAnswers answers) {
    log.setAnswer(answerWith(std::move(answers), [this](Note note) { showNote(note); }));
}

void WindowSession::apply(Lifecycle::Change change) {
    if (change == Lifecycle::Change::None) return;
    const long frame = setup_.frame ? setup_.frame() : 0;
    if (change == Lifecycle::Change::ToBackground) {
        pointers_.cancelAll();  // a phone takes every finger away
        bk::log("%s: frame %ld: to the background", setup_.logName.c_str(), frame);
    } else {
        bk::log("%s: frame %ld: back to the foreground", setup_.logName.c_str(), frame);
    }
    TouchEvent event;
    event.kind = change == Lifecycle::Change::ToBackground ? TouchEvent::Kind::Background
                                                           : TouchEvent::Kind::Foreground;
    tell(event);
    if (setup_.changed) setup_.changed(change);
}

}  // namespace bk::host
