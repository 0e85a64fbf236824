#pragma once
// AnimationManager: the named timelines of one loaded node graph, and the one that is playing.
// A timeline has a duration and, per node and property, key frames (time, value, easing). The
// playing timeline steps with the frame through an action on the graph's root, so pausing the
// root (or removing it with cleanup) stops it, and the value at time t is computed from t, so one
// long frame lands exactly where many short ones would.
//
//     bk::AnimationManager* anim = bk::animationManagerOf(ship.get());
//     anim->setAnimationSpeed(1.8f);
//     anim->runAnimationsForSequenceNamed("go");
//     float seconds = anim->getSequenceDuration("go") / anim->getAnimationSpeed();
//
// Interpolation: between key k and key k+1 the easing of key k shapes the way; before the first
// key the first value holds, after the last key the last value. "visible" never interpolates:
// the latest key at or before t wins. Running a timeline puts every (node, property) that some
// other timeline of the file animates, but this one does not, back to its value in the file.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bk/Ref.h"

namespace bk {

class Action;
class Node;

enum class Easing { Linear, EaseIn, EaseOut, EaseInOut, BackIn, BackOut, Instant };

// Eased progress for p in [0, 1]. EaseIn is p^rate, EaseOut p^(1/rate), EaseInOut the two halves
// of EaseIn joined; BackIn and BackOut overshoot by the usual 1.70158.
float applyEasing(Easing easing, float rate, float p);

enum class TimelineProperty { Position, Scale, Rotation, Opacity, Color, Visible };

struct Keyframe {
    double time = 0;  // seconds from the start of the timeline
    // Position and scale use x, y; colour r, g, b (0..255); the others the first slot
    // (opacity 0..255, rotation in degrees clockwise, visible 0 or 1).
    float value[3] = {0, 0, 0};
    Easing easing = Easing::Linear;  // towards the next key
    float rate = 2.0f;               // for EaseIn, EaseOut, EaseInOut
};

struct TimelineTrack {
    Handle<Node> node;
    TimelineProperty property = TimelineProperty::Position;
    std::vector<Keyframe> keys;  // in time order
};

struct Timeline {
    std::string name;
    double duration = 0;
    // Timeline to run when this one ends (may be itself, to loop); empty for none.
    std::string next;
    std::vector<TimelineTrack> tracks;
};

// The value of `keys` at time t (see the interpolation rule above); `out` gets 3 floats.
void sampleKeyframes(const std::vector<Keyframe>& keys, TimelineProperty property, double t,
                     float out[3]);

class AnimationManager : public std::enable_shared_from_this<AnimationManager> {
public:
    // A manager for the graph whose root is `root` (a node owned by a Ref), whose timelines it
    // drives by an action on that node.
    static Ref<AnimationManager> create(Node* root);
    explicit AnimationManager(Node* root);
    ~AnimationManager();
    AnimationManager(const AnimationManager&) = delete;
    AnimationManager& operator=(const AnimationManager&) = delete;

    // --- building (the node-graph reader, tests) ---------------------------------------------
    // A later timeline of the same name replaces the earlier one.
    void addTimeline(Timeline timeline);
    // Records the current values of every animated (node, property) as their values "in the
    // file", to which running another timeline returns them.
    void captureBaseValues();
    void setAutoPlaySequenceName(const std::string& name) { autoPlay_ = name; }
    const std::string& getAutoPlaySequenceName() const { return autoPlay_; }

    // --- playing -------------------------------------------------------------------------------
    // Starts the named timeline from its beginning, replacing the one playing. An unknown name
    // logs one line and changes nothing; returns whether it started.
    bool runAnimationsForSequenceNamed(const std::string& name);
    // Stops the playing timeline where it is; the nodes keep their current values.
    void stopAnimations();
    // The name of the playing timeline, empty when none plays.
    const std::string& getRunningSequenceName() const;
    // Seconds into the playing timeline (timeline time, before the speed), 0 when none plays.
    double getRunningSequenceTime() const { return running_ >= 0 ? elapsed_ : 0.0; }
    // The duration in timeline seconds (divide by the speed for real seconds); 0 and a log line
    // for an unknown name.
    float getSequenceDuration(const std::string& name) const;
    bool hasSequence(const std::string& name) const { return find(name) != nullptr; }
    std::vector<std::string> getSequenceNames() const;

    // Playback speed: timeline seconds per real second (1 = as authored, 0 = frozen). Negative
    // or non-finite speeds are refused with a log line.
    void setAnimationSpeed(float speed);
    float getAnimationSpeed() const { return speed_; }

    // Called with a timeline's name each time it reaches its end (also when it chains on).
    void setCompletedCallback(std::function<void(const std::string& name)> fn) {
        completed_ = std::move(fn);
    }

    Node* getRootNode() const { return root_.get(); }

    bool isPlaying() const { return running_ >= 0; }

private:
    struct BaseValue {
        Handle<Node> node;
        TimelineProperty property;
        float value[3];
    };
    friend class TimelineDriver;
    // The driving action steps the playing timeline by a real-time step.
    void advance(float dt);
    std::ptrdiff_t indexOf(const std::string& name) const;
    const Timeline* find(const std::string& name) const;
    void start(std::ptrdiff_t index, double at);
    void applyAt(const Timeline& timeline, double t);
    void restoreBaseValuesNotIn(const Timeline& timeline);
    void ensureDriver();
    bool isDriver(const Action* action) const { return driver_.lock().get() == action; }
    void driverStopped(const Action* action);

    Handle<Node> root_;
    std::vector<Timeline> timelines_;
    std::vector<BaseValue> base_;
    std::string autoPlay_;
    std::ptrdiff_t running_ = -1;  // index into timelines_
    double elapsed_ = 0;
    float speed_ = 1.0f;
    unsigned generation_ = 0;  // bumps on every start/stop, to notice changes from callbacks
    std::weak_ptr<Action> driver_;
    std::function<void(const std::string&)> completed_;
};

}  // namespace bk
