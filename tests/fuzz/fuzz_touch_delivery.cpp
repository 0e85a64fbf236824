// Touch batches through the director's own delivery (queueTouch, then a frame), with the app
// going to the background, the pause key and back between them, as the desktop host delivers
// them. They go either to a scene of listeners that change the scene while they handle a touch
// (remove their own node or another, put a swallowing layer in front, replace the scene, take
// claims away, forget every touch, deliver touches of their own) or to one of the game's scenes.
// Whatever the order of downs, moves, ups and cancels of whatever finger ids, nothing may reach
// freed memory, no handler may see a touch that is not down, and a one-by-one listener sees only
// the touches it claimed.
//
// The input: byte 0 picks the scene; the events are read from the front, what the handlers do
// from the back.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AppDelegate.h"
#include "GameScenes.h"
#include "Lifecycle.h"
#include "ScratchFolder.h"
#include "bk/Application.h"
#include "bk/Director.h"
#include "bk/FileUtils.h"
#include "bk/Log.h"
#include "bk/Scene.h"
#include "bk/Texture.h"
#include "shared/ZefHelper.h"

using namespace bk;

namespace {

class Tape {
public:
    Tape(const std::uint8_t* data, std::size_t size) : data_(data), back_(size) {}
    bool empty() const { return front_ >= back_; }
    std::uint8_t front() { return front_ < back_ ? data_[front_++] : 0; }
    std::uint8_t back() { return front_ < back_ ? data_[--back_] : 0; }

private:
    const std::uint8_t* data_;
    std::size_t front_ = 0, back_;
};

Tape* g_tape = nullptr;
int g_depth = 0;  // touches delivered by handlers themselves, nested

constexpr int kIds[] = {0, 1, 2, 3, -1, INT_MIN, INT_MAX, 1 << 20};

int idFrom(std::uint8_t b) {
    return kIds[b % (sizeof kIds / sizeof kIds[0])];
}
// A point on the canvas or a little outside it, x before y.
Vec2 pointFrom(Tape& tape, bool fromBack) {
    const std::uint8_t x = fromBack ? tape.back() : tape.front();
    const std::uint8_t y = fromBack ? tape.back() : tape.front();
    return {x * (330.0f / 255) - 5, y * (490.0f / 255) - 5};
}
// The touch's own id, or another.
int idFor(Tape& tape, int own) {
    if (tape.back() & 1) return own;
    return idFrom(tape.back());
}
TouchPhase phaseFrom(std::uint8_t b) {
    static constexpr TouchPhase phases[] = {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended,
                                            TouchPhase::Cancelled};
    return phases[b % 4];
}

[[noreturn]] void fail(const char* what) {
    bk::setLogSink({});
    bk::log("fuzz_touch_delivery: %s", what);
    std::abort();
}

EventDispatcher& events() {
    return Director::getInstance().events();
}

void checkDown(const Touch* t) {
    if (!t) fail("a handler got no touch");
    if (!events().isTouchDown(t->getId())) fail("a handler got a touch that is not down");
}

// What one listener was given, to check that it only hears of touches it claimed. The touches
// are told apart by address: each stays alive until its delivery is over.
struct Heard {
    std::set<const Touch*> claimed;
    void began(const Touch* t, bool claims) {
        if (claims) claimed.insert(t);
    }
    void later(const Touch* t) const {
        checkDown(t);
        if (!claimed.count(t)) fail("a touch went to a listener that did not claim it");
    }
    void over(const Touch* t) { claimed.erase(t); }
    static void batch(const Touches& touches) {
        if (touches.empty()) fail("an empty batch");
        std::set<const Touch*> seen;
        for (const Touch* t : touches) {
            checkDown(t);
            if (!seen.insert(t).second) fail("one touch twice in a batch");
        }
    }
};

Ref<Scene> makeScene(bool fromBack);
void addListenerNode(Node& parent, std::uint8_t kind, int z);

// What a handler does with the touch it was given; true when onBegan claims.
bool react(TouchListener* self, Node* selfNode, const Touch* t) {
    Tape& tape = *g_tape;
    const std::uint8_t r = tape.back();
    const int id = t->getId();
    Director& d = Director::getInstance();
    Scene* scene = d.getRunningScene();
    switch (r % 16) {
        case 5:
            if (selfNode) selfNode->removeFromParent();
            break;
        case 6:
            if (scene && !scene->getChildren().empty()) {
                const auto& kids = scene->getChildren();
                const Ref<Node> victim = kids[tape.back() % kids.size()];
                victim->removeFromParent();
            }
            break;
        case 7:
            if (scene) {  // a dialog in front, over all or part of the canvas
                const std::uint8_t size = tape.back() & 0xC0;
                addListenerNode(*scene, 1 | size, 10 + tape.back() % 4);
            }
            break;
        case 8:
            if (scene) {
                const std::uint8_t kind = tape.back();
                addListenerNode(*scene, kind, static_cast<int>(tape.back() % 5) - 1);
            }
            break;
        case 9:
            if (tape.back() & 1)
                d.replaceSceneWithFade(makeScene(true), 0.1f);
            else
                d.replaceScene(makeScene(true));
            break;
        case 10:
            events().cancelClaims(idFor(tape, id), self);
            break;
        case 11:
            events().resetTouches();
            break;
        case 12:
            if (g_depth < 6 && scene) {
                ++g_depth;
                const TouchPhase phase = phaseFrom(tape.back());
                const int other = idFor(tape, id);
                const Vec2 at = pointFrom(tape, true);
                events().dispatch(phase, {{other, at}, {id, at}}, scene);
                --g_depth;
            }
            break;
        case 13:
            switch (tape.back() % 3) {
                case 0:
                    if (self) self->setEnabled(false);
                    break;
                case 1:
                    if (selfNode) selfNode->pause();
                    break;
                default:
                    if (auto* single = dynamic_cast<SingleTouchListener*>(self))
                        single->setSwallowTouches(!single->isSwallowTouches());
            }
            break;
        case 14: {
            const TouchPhase phase = phaseFrom(tape.back());
            const int other = idFor(tape, id);
            d.queueTouch(phase, other, pointFrom(tape, true));
            break;
        }
        case 15:
            if (auto* layer = dynamic_cast<Layer*>(selfNode)) {
                if (tape.back() & 1)
                    layer->setTouchEnabled(false);
                else
                    layer->setTouchMode(layer->getTouchMode() == TouchMode::OneByOne
                                            ? TouchMode::AllAtOnce
                                            : TouchMode::OneByOne);
            } else if (selfNode) {
                selfNode->removeTouchListeners();
            }
            break;
        default:
            break;
    }
    return (r & 0x10) == 0;
}

// A layer taking touches through its own callbacks: `heard_` is read after each reaction, so a
// layer freed while its handler runs shows.
class ProbeLayer : public Layer {
public:
    explicit ProbeLayer(TouchMode mode, bool swallows) {
        setTouchMode(mode);
        setSwallowsTouches(swallows);
        setTouchEnabled(true);
    }
    bool onTouchBegan(Touch* t) override {
        checkDown(t);
        const bool claims = react(nullptr, this, t);
        heard_.began(t, claims);
        return claims;
    }
    void onTouchMoved(Touch* t) override { one(t, false); }
    void onTouchEnded(Touch* t) override { one(t, true); }
    void onTouchCancelled(Touch* t) override { one(t, true); }
    void onTouchesBegan(const Touches& t) override { all(t); }
    void onTouchesMoved(const Touches& t) override { all(t); }
    void onTouchesEnded(const Touches& t) override { all(t); }
    void onTouchesCancelled(const Touches& t) override { all(t); }

private:
    void one(Touch* t, bool last) {
        heard_.later(t);
        react(nullptr, this, t);
        if (last) heard_.over(t);
    }
    void all(const Touches& touches) {
        Heard::batch(touches);
        for (Touch* t : touches) react(nullptr, this, t);
        ++batches_;
    }
    Heard heard_;
    unsigned batches_ = 0;
};

void addListenerNode(Node& parent, std::uint8_t kind, int z) {
    Ref<Node> node;
    switch (kind % 5) {
        case 3:
            node = std::make_shared<ProbeLayer>(TouchMode::OneByOne, kind & 0x20);
            break;
        case 4:
            node = std::make_shared<ProbeLayer>(TouchMode::AllAtOnce, false);
            break;
        default:
            node = Node::create();
    }
    switch ((kind >> 6) & 3) {
        case 1:
            node->setContentSize({160, 480});
            break;
        case 2:
            node->setContentSize({320, 480});
            break;
        case 3:
            node->setContentSize({60, 60});
            node->setPosition({130, 210});
            break;
        default:
            break;  // no size: everywhere
    }
    if (kind % 5 <= 1) {
        auto single = SingleTouchListener::create();
        single->setSwallowTouches(kind % 5 == 1 || (kind & 0x20));
        SingleTouchListener* self = single.get();
        auto heard = std::make_shared<Heard>();
        single->onBegan = [self, heard](Touch* t) {
            checkDown(t);
            const bool claims = react(self, self->getNode(), t);
            heard->began(t, claims);
            return claims;
        };
        auto later = [self, heard](bool last) {
            return [self, heard, last](Touch* t) {
                heard->later(t);
                react(self, self->getNode(), t);
                if (last) heard->over(t);
            };
        };
        single->onMoved = later(false);
        single->onEnded = later(true);
        single->onCancelled = later(true);
        node->addTouchListener(single);
    } else if (kind % 5 == 2) {
        auto multi = MultiTouchListener::create();
        MultiTouchListener* self = multi.get();
        auto all = [self](const Touches& touches) {
            Heard::batch(touches);
            for (Touch* t : touches) react(self, self->getNode(), t);
        };
        multi->onBegan = all;
        multi->onMoved = all;
        multi->onEnded = all;
        multi->onCancelled = all;
        node->addTouchListener(multi);
    }
    parent.addChild(node, z);
}

Ref<Scene> makeScene(bool fromBack) {
    Tape& tape = *g_tape;
    auto next = [&] { return fromBack ? tape.back() : tape.front(); };
    Ref<Scene> scene = Scene::create();
    const int count = 2 + next() % 5;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t kind = next();
        addListenerNode(*scene, kind, static_cast<int>(next() % 5) - 1);
    }
    return scene;
}

// The made-up scene's app: what the host does for the background without a game.
class BareApp : public Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {
        Director::getInstance().stopAnimation();
        Director::getInstance().audio().pauseAll();
    }
    void applicationWillEnterForeground() override {
        Director::getInstance().startAnimation();
        Director::getInstance().audio().resumeAll();
    }
};

void apply(Application& app, host::Lifecycle::Change change) {
    if (change == host::Lifecycle::Change::ToBackground) app.applicationDidEnterBackground();
    if (change == host::Lifecycle::Change::ToForeground) app.applicationWillEnterForeground();
}

const char* const kGameScenes[] = {"main", "drimble", "pellix", "tundrel"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool once = [] {
        fuzz::makeScratchFolder("touch-delivery");
        // Pictures are decoded once for the whole run, not for each input: the game's scenes
        // would spend nearly all their time there.
        static TextureCache pictures;
        TextureCache::setStandIn(&pictures);
        bk::setLogSink([](const std::string&) {});
        return true;
    }();
    (void)once;
    Tape tape(data, size);
    g_tape = &tape;

    Director::resetInstance();
    ZefHelper::destroyInstance();
    Director& director = Director::getInstance();
    director.files().setDefaultRoot(BK_CONTENT_DIR);
    director.files().setWritablePath(fuzz::scratchFolder());
    director.device().seed = 1234;

    // 0 and 1: the made-up scene; then the game's.
    const std::uint8_t pick = tape.front() % 6;
    std::unique_ptr<Application> app;
    if (pick < 2) {
        app = std::make_unique<BareApp>();
        director.runWithScene(makeScene(false));
    } else {
        auto game = std::make_unique<AppDelegate>(kGameScenes[pick - 2]);
        if (!game->applicationDidFinishLaunching()) fail("the game did not start");
        app = std::move(game);
    }

    host::Lifecycle lifecycle;
    int frames = 0;
    while (!tape.empty() && frames < 2000) {
        const std::uint8_t op = tape.front();
        const int id = idFrom(op >> 3);
        switch (op & 7) {
            case 0:
            case 1: {
                const Vec2 at = pointFrom(tape, false);
                // A tap ends the pause key's pause; the game never sees it.
                if (lifecycle.pausedByKey())
                    apply(*app, lifecycle.toggle());
                else
                    director.queueTouch(TouchPhase::Began, id, at);
                break;
            }
            case 2:
                director.queueTouch(TouchPhase::Moved, id, pointFrom(tape, false));
                break;
            case 3:
                director.queueTouch(TouchPhase::Ended, id, pointFrom(tape, false));
                break;
            case 4:
                director.queueTouch(TouchPhase::Cancelled, id, pointFrom(tape, false));
                break;
            case 5:
                switch ((op >> 3) % 5) {
                    case 0:
                        apply(*app, lifecycle.background(host::Lifecycle::Cause::Script));
                        break;
                    case 1:
                        apply(*app, lifecycle.foreground(host::Lifecycle::Cause::Script));
                        break;
                    case 2:
                        apply(*app, lifecycle.toggle());
                        break;
                    case 3:
                        // The window goes: like a phone, it takes every finger away first.
                        for (int finger : kIds)
                            if (director.events().isTouchDown(finger))
                                director.queueTouch(TouchPhase::Cancelled, finger, {0, 0});
                        apply(*app, lifecycle.background(host::Lifecycle::Cause::Window));
                        break;
                    default:
                        apply(*app, lifecycle.foreground(host::Lifecycle::Cause::Window));
                }
                break;
            default: {
                const int n = 1 + (op >> 3) % 8;
                for (int i = 0; i < n; ++i) director.mainLoop(1.0f / 60);
                frames += n;
            }
        }
    }
    // Back from wherever it was, and the touches still queued delivered.
    apply(*app, lifecycle.foreground(host::Lifecycle::Cause::Keyboard));
    for (int i = 0; i < 3; ++i) director.mainLoop(1.0f / 60);

    Director::resetInstance();
    app.reset();
    ZefHelper::destroyInstance();
    g_tape = nullptr;
    return 0;
}
