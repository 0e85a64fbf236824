/*
 * Plays named keyframe timelines on the nodes their tracks point to. Running one by name writes
 * its values at time 0 and puts a TimelineDriver action on the root node; the driver's steps call
 * advance(), which moves elapsed_ on, samples the tracks and writes the results to the nodes. A
 * timeline that ends chains to its next one or stops playback, and then the completion callback
 * runs. running_ is the index of the playing timeline, or -1, and generation_ changes at each
 * start and stop so that advance() can tell when a callback stepped in.
 */
#include "bk/AnimationManager.h"

#include <algorithm>
#include <cmath>

#include "bk/Action.h"
#include "bk/Log.h"
#include "bk/Maths.h"
#include "bk/Node.h"

namespace bk {

namespace {

// A long frame crossing more chained timelines than this drops the rest of its time, so a loop
// of very short timelines cannot stall a frame.
constexpr int kMaxChainsPerStep = 64;
constexpr float kBackOvershoot = 1.70158f;

// Clamped first because a back ease can overshoot: going from 0 to 255 it peaks near 280, which
// does not fit in a byte.
uint8_t toByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f)));
}

// Fills all three slots, with 0 where the property has fewer parts, so code that copies or blends
// values need not know the property.
void readProperty(const Node& node, TimelineProperty property, float out[3]) {
    out[0] = out[1] = out[2] = 0;
    switch (property) {
        case TimelineProperty::Position:
            out[0] = node.getPositionX();
            out[1] = node.getPositionY();
            break;
        case TimelineProperty::Scale:
            out[0] = node.getScaleX();
            out[1] = node.getScaleY();
            break;
        case TimelineProperty::Rotation:
            out[0] = node.getRotation();
            break;
        case TimelineProperty::Opacity:
            out[0] = node.getOpacity();
            break;
        case TimelineProperty::Color:
            out[0] = node.getColor().r;
            out[1] = node.getColor().g;
            out[2] = node.getColor().b;
            break;
        case TimelineProperty::Visible:
            out[0] = node.isVisible() ? 1.0f : 0.0f;
            break;
    }
}

void writeProperty(Node& node, TimelineProperty property, const float v[3]) {
    switch (property) {
        case TimelineProperty::Position:
            node.setPosition(v[0], v[1]);
            break;
        case TimelineProperty::Scale:
            node.setScale(v[0], v[1]);
            break;
        case TimelineProperty::Rotation:
            node.setRotation(v[0]);
            break;
        case TimelineProperty::Opacity:
            node.setOpacity(toByte(v[0]));
            break;
        case TimelineProperty::Color:
            node.setColor({toByte(v[0]), toByte(v[1]), toByte(v[2])});
            break;
        case TimelineProperty::Visible:
            node.setVisible(v[0] >= 0.5f);
            break;
    }
}

}  // namespace

float applyEasing(Easing easing, float rate, float p) {
    p = std::clamp(p, 0.0f, 1.0f);
    // Written this way round to catch NaN as well as zero and negative rates, before the division
    // by rate below.
    if (!(rate > 0)) rate = 1.0f;
    switch (easing) {
        case Easing::Linear:
            return p;
        case Easing::Instant:
            // The blend stays on the earlier key for the whole span and jumps when the next key's
            // time is reached.
            return 0.0f;
        case Easing::EaseIn:
            return maths::pow(p, rate);
        case Easing::EaseOut:
            return maths::pow(p, 1.0f / rate);
        case Easing::EaseInOut: {
            const float q = p * 2;
            if (q < 1) return 0.5f * maths::pow(q, rate);
            return 1.0f - 0.5f * maths::pow(2.0f - q, rate);
        }
        case Easing::BackIn:
            return p * p * ((kBackOvershoot + 1) * p - kBackOvershoot);
        case Easing::BackOut: {
            const float q = p - 1;
            return q * q * ((kBackOvershoot + 1) * q + kBackOvershoot) + 1;
        }
    }
    return p;
}

// Keys must be sorted by time, as the search is binary. Outside their range the nearest end key
// holds. Between keys at times 0 and 2 with values 10 and 30, t = 0.5 gives p = 0.25 and, with
// linear easing, 15. Where keys share a time, the last of them wins once t reaches it.
void sampleKeyframes(const std::vector<Keyframe>& keys, TimelineProperty property, double t,
                     float out[3]) {
    out[0] = out[1] = out[2] = 0;
    if (keys.empty()) return;
    // The last key at or before t.
    auto after = std::upper_bound(keys.begin(), keys.end(), t,
                                  [](double time, const Keyframe& k) { return time < k.time; });
    if (after == keys.begin()) {
        std::copy(std::begin(keys.front().value), std::end(keys.front().value), out);
        return;
    }
    const Keyframe& from = *(after - 1);
    if (after == keys.end() || property == TimelineProperty::Visible) {
        std::copy(std::begin(from.value), std::end(from.value), out);
        return;
    }
    const Keyframe& to = *after;
    const double span = to.time - from.time;
    const float p = span > 0 ? static_cast<float>((t - from.time) / span) : 1.0f;
    // The easing is taken from the key being left, so the last key's easing has no effect.
    const float e = applyEasing(from.easing, from.rate, p);
    for (int i = 0; i < 3; ++i) out[i] = from.value[i] + (to.value[i] - from.value[i]) * e;
}

// Steps the playing timeline of its manager; done once nothing plays.
class TimelineDriver : public Action {
public:
    // Held weakly, so a driver still on the root does not keep the manager alive. Once the manager
    // is gone, step() does nothing and isDone() is true.
    explicit TimelineDriver(std::weak_ptr<AnimationManager> manager)
        : manager_(std::move(manager)) {}
    Ref<Action> clone() const override { return std::make_shared<TimelineDriver>(manager_); }
    float step(float dt) override {
        if (Ref<AnimationManager> m = manager_.lock()) m->advance(dt);
        return 0.0f;
    }
    bool isDone() const override {
        Ref<AnimationManager> m = manager_.lock();
        // A driver that the manager no longer counts as its own is done, so a stale one ends by
        // itself.
        return !m || !m->isPlaying() || !m->isDriver(this);
    }
    void stop() override {
        if (Ref<AnimationManager> m = manager_.lock()) m->driverStopped(this);
        Action::stop();
    }

private:
    std::weak_ptr<AnimationManager> manager_;
};

// Managers need a shared owner: advance() calls shared_from_this(), which throws without one, and
// ensureDriver() hands the driver a weak reference.
Ref<AnimationManager> AnimationManager::create(Node* root) {
    return std::make_shared<AnimationManager>(root);
}

AnimationManager::AnimationManager(Node* root) {
    // A node not (yet) owned by a Ref gives an empty handle: nothing is driven.
    if (root) root_ = Handle<Node>(root->weak_from_this().lock());
}

AnimationManager::~AnimationManager() = default;

// Names stay unique: a timeline with a known name replaces the old one in the same slot. Indices
// therefore do not move and running_ stays valid; if the replaced timeline is playing, the new one
// carries on from the same elapsed_.
void AnimationManager::addTimeline(Timeline timeline) {
    const std::ptrdiff_t at = indexOf(timeline.name);
    if (at >= 0) {
        timelines_[static_cast<std::size_t>(at)] = std::move(timeline);
        return;
    }
    timelines_.push_back(std::move(timeline));
}

// Records what each animated property holds right now, once per node and property however many
// tracks share it. Call it before playing, or half-animated values become the ones that start()
// puts back. Timelines added later are not covered until it is called again.
void AnimationManager::captureBaseValues() {
    base_.clear();
    for (const Timeline& tl : timelines_) {
        for (const TimelineTrack& track : tl.tracks) {
            Node* node = track.node.get();
            if (!node) continue;
            const bool known = std::any_of(base_.begin(), base_.end(), [&](const BaseValue& b) {
                return b.node.get() == node && b.property == track.property;
            });
            if (known) continue;
            BaseValue b{track.node, track.property, {0, 0, 0}};
            readProperty(*node, track.property, b.value);
            base_.push_back(b);
        }
    }
}

std::ptrdiff_t AnimationManager::indexOf(const std::string& name) const {
    for (std::size_t i = 0; i < timelines_.size(); ++i)
        if (timelines_[i].name == name) return static_cast<std::ptrdiff_t>(i);
    return -1;
}

const Timeline* AnimationManager::find(const std::string& name) const {
    const std::ptrdiff_t i = indexOf(name);
    return i < 0 ? nullptr : &timelines_[static_cast<std::size_t>(i)];
}

bool AnimationManager::runAnimationsForSequenceNamed(const std::string& name) {
    const std::ptrdiff_t index = indexOf(name);
    if (index < 0) {
        log("animation: no timeline named '%s'", name.c_str());
        return false;
    }
    // start() first puts back what the previous timeline changed, then the values at time 0 are
    // written, so the nodes are right before the driver's first step. An unknown name returns
    // earlier and leaves the current playback alone.
    start(index, 0.0);
    applyAt(timelines_[static_cast<std::size_t>(index)], 0.0);
    ensureDriver();
    return true;
}

// Leaves the nodes as they are and does not call the completion callback. The driver is not
// removed here; it finds nothing playing and reports itself done.
void AnimationManager::stopAnimations() {
    running_ = -1;
    elapsed_ = 0;
    ++generation_;
}

const std::string& AnimationManager::getRunningSequenceName() const {
    static const std::string kNone;
    return running_ >= 0 ? timelines_[static_cast<std::size_t>(running_)].name : kNone;
}

float AnimationManager::getSequenceDuration(const std::string& name) const {
    const Timeline* tl = find(name);
    if (!tl) {
        log("animation: no timeline named '%s'", name.c_str());
        return 0.0f;
    }
    return static_cast<float>(tl->duration);
}

std::vector<std::string> AnimationManager::getSequenceNames() const {
    std::vector<std::string> names;
    for (const Timeline& tl : timelines_) names.push_back(tl.name);
    return names;
}

void AnimationManager::setAnimationSpeed(float speed) {
    if (!std::isfinite(speed) || speed < 0) {
        log("animation: playback speed %g refused", static_cast<double>(speed));
        return;
    }
    // Speed 0 is accepted and holds the timeline where it is.
    speed_ = speed;
}

// Needs a valid index and does not write the new timeline's own values; the caller does that. Only
// properties the new timeline does not animate go back to their base values. The at argument
// carries over time left from the timeline before.
void AnimationManager::start(std::ptrdiff_t index, double at) {
    restoreBaseValuesNotIn(timelines_[static_cast<std::size_t>(index)]);
    running_ = index;
    elapsed_ = at;
    ++generation_;
}

void AnimationManager::applyAt(const Timeline& timeline, double t) {
    float v[3];
    for (const TimelineTrack& track : timeline.tracks) {
        Node* node = track.node.get();
        if (!node) continue;
        sampleKeyframes(track.keys, track.property, t, v);
        writeProperty(*node, track.property, v);
    }
}

void AnimationManager::restoreBaseValuesNotIn(const Timeline& timeline) {
    for (const BaseValue& b : base_) {
        Node* node = b.node.get();
        if (!node) continue;
        const bool animated = std::any_of(
            timeline.tracks.begin(), timeline.tracks.end(), [&](const TimelineTrack& t) {
                return t.node.get() == node && t.property == b.property;
            });
        if (!animated) writeProperty(*node, b.property, b.value);
    }
}

void AnimationManager::ensureDriver() {
    if (driver_.lock()) return;
    Node* root = root_.get();
    if (!root) return;
    auto driver = std::make_shared<TimelineDriver>(weak_from_this());
    driver_ = driver;
    root->runAction(driver);
}

// A stop from a driver other than the current one is ignored. If the current one is stopped during
// playback, playback ends too, and clearing driver_ lets the next run create a new driver.
void AnimationManager::driverStopped(const Action* action) {
    if (!isDriver(action)) return;
    driver_.reset();
    if (running_ >= 0) stopAnimations();
}

// Carries surplus time through the chain. At 0.9 of a timeline lasting 1, a dt of 0.3 at speed 1
// makes 1.2: the end values are written, the next timeline starts at 0.2, and the next pass of the
// loop writes its values there.
void AnimationManager::advance(float dt) {
    if (running_ < 0) return;
    Ref<AnimationManager> keep = shared_from_this();  // a callback may drop the graph
    elapsed_ += static_cast<double>(dt) * speed_;
    for (int chained = 0; running_ >= 0; ++chained) {
        const Timeline& tl = timelines_[static_cast<std::size_t>(running_)];
        if (elapsed_ < tl.duration) {
            applyAt(tl, elapsed_);
            return;
        }
        applyAt(tl, tl.duration);
        // On the pass where chained is 64 the surplus is dropped, so the next timeline starts at
        // 0, is written once below and waits for the next step. This also bounds a zero-length
        // timeline that chains to itself.
        const bool lastChain = chained >= kMaxChainsPerStep;
        const double surplus = lastChain ? 0.0 : elapsed_ - tl.duration;
        // Copied because the callback may add or replace timelines, which would leave tl dangling
        // or changed.
        const std::string name = tl.name;
        const std::ptrdiff_t next = tl.next.empty() ? -1 : indexOf(tl.next);
        if (next >= 0) {
            start(next, surplus);
        } else {
            stopAnimations();
        }
        // Runs after the state has moved on, so the callback already sees the next timeline, or
        // none, as the running one and can start another.
        if (completed_) {
            const unsigned generation = generation_;
            auto fn = completed_;  // the callback may replace itself
            fn(name);
            if (generation_ != generation) return;  // it started or stopped a timeline itself
        }
        if (lastChain) {
            if (running_ >= 0) applyAt(timelines_[static_cast<std::size_t>(running_)], elapsed_);
            return;
        }
    }
}

}  // namespace bk
