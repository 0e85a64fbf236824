#pragma once
// ParticleSystem: a node that emits, moves and draws small textured quads, from a particle file
// (a property list; the keys are in docs/particles.md). It steps once per frame with the frame
// time and draws all its particles in one batch.
//
//     auto trail = bk::ParticleSystem::create("ab_par.plist");
//     player->addChild(trail, 2);
//     trail->setEmissionRate(100);
//     trail->setGravity({0, -2000});
//
//     auto boom = bk::ParticleSystem::create("p_bomb.plist");   // finite duration
//     boom->setAutoRemoveOnFinish(true);                         // leaves when the last one dies
//
// Randomness comes from the system's own generator: setSeed(n) fixes the seeds of the systems
// made after it, so a headless run under a seed is the same every time. A missing or broken file
// logs one line naming it and gives a system that emits nothing.
//
// Position types: Free (the default) keeps particles where they were emitted in the world, so
// a moving emitter leaves a trail; the emitter's world transform at the moment of emission
// scales and turns a particle's start (place, size, speed, direction), and its current one turns
// and scales gravity. Relative keeps them in the system's own space: they move, turn and scale
// with it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bk/Node.h"
#include "bk/Rand48.h"
#include "bk/Renderer.h"

namespace bk {

class Texture;
class Value;

constexpr int kMaxParticles = 10000;  // the largest cap a file may ask for

enum class ParticlePositionType { Free, Relative };

// A colour as the file gives it: r, g, b, a in 0..255.
struct ParticleColor {
    float r = 255, g = 255, b = 255, a = 255;
};

// What a particle file holds. Each "variance" spreads its value evenly over value +- variance.
struct ParticleDefinition {
    int totalParticles = 100;  // the cap of live particles
    float emissionRate = -1;   // particles a second; -1: totalParticles / lifetime
    float duration = -1;       // seconds of emission; -1: forever
    float lifetime = 1, lifetimeVariance = 0;
    float startSize = 8, startSizeVariance = 0;
    float endSize = -1, endSizeVariance = 0;  // endSize -1: keeps its start size
    ParticleColor startColor, startColorVariance{0, 0, 0, 0};
    ParticleColor endColor, endColorVariance{0, 0, 0, 0};
    float speed = 0, speedVariance = 0;
    float angle = 90, angleVariance = 0;  // degrees, counter-clockwise from +x: 90 is up
    Vec2 gravity;                         // points / s^2
    float radialAcceleration = 0, radialAccelerationVariance = 0;
    float tangentialAcceleration = 0, tangentialAccelerationVariance = 0;
    Vec2 positionVariance;                       // half the width and height of the emitting area
    float startSpin = 0, startSpinVariance = 0;  // degrees, clockwise like node rotation
    float endSpin = 0, endSpinVariance = 0;
    std::string texture;  // empty: a soft round dot
    BlendMode blend = BlendMode::Normal;
    ParticlePositionType positionType = ParticlePositionType::Free;
};

// Checks and reads a particle file already parsed as a property list. Nothing (and `error`
// says why) when a key is unknown, a value has the wrong type or lies out of range.
std::optional<ParticleDefinition> parseParticleDefinition(const Value& plist, std::string* error);

class ParticleSystem : public Node {
public:
    // Never null.
    static Ref<ParticleSystem> create(const std::string& file);
    static Ref<ParticleSystem> createWithDefinition(const ParticleDefinition& definition);
    // The seed of every system made from now on derives from `seed`.
    static void setSeed(uint32_t seed);

    ParticleSystem();

    void setRandomSeed(uint32_t seed) { random_.seed48(seed); }
    void setEmissionRate(float perSecond);
    float getEmissionRate() const { return emissionRate_; }
    void setGravity(Vec2 gravity) { definition_.gravity = gravity; }
    Vec2 getGravity() const { return definition_.gravity; }
    void setPositionType(ParticlePositionType type) { definition_.positionType = type; }
    ParticlePositionType getPositionType() const { return definition_.positionType; }
    void setBlendMode(BlendMode blend) { definition_.blend = blend; }
    const ParticleDefinition& getDefinition() const { return definition_; }

    // Stops emitting; the live particles run out their lives.
    void stopSystem();
    // Starts afresh: no particles, emitting, the duration counted from now.
    void resetSystem();
    bool isActive() const { return active_; }
    // A system that has stopped emitting (its duration is over, or stopSystem) and has no
    // particles left removes itself from its parent.
    void setAutoRemoveOnFinish(bool on) { autoRemove_ = on; }
    bool isAutoRemoveOnFinish() const { return autoRemove_; }

    std::size_t getParticleCount() const { return particles_.size(); }
    int getTotalParticles() const { return definition_.totalParticles; }
    // Where particle i is: in world points for Free, in the system's space for Relative.
    Vec2 getParticlePosition(std::size_t i) const;
    float getParticleSize(std::size_t i) const { return particles_.at(i).size; }

    void update(float dt) override;
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t opacity,
              Color3B color) override;

private:
    struct Particle {
        Vec2 origin;  // the emitter's centre at emission (world for Free)
        Vec2 offset;  // from the origin
        Vec2 velocity;
        ParticleColor color, deltaColor;
        float size, deltaSize;
        float spin, deltaSpin;
        float radialAcceleration, tangentialAcceleration;
        float timeLeft;
    };
    void init(const ParticleDefinition& definition);
    void emit(int count, const AffineTransform& world);
    float spread(float value, float variance);

    ParticleDefinition definition_;
    Ref<Texture> texture_;
    Rand48 random_;
    std::vector<Particle> particles_;
    float emissionRate_ = 0;
    double emitCounter_ = 0;
    double elapsed_ = 0;
    bool active_ = false;
    bool autoRemove_ = false;
    std::vector<Vertex> vertices_;
    std::vector<int> indices_;
};

}  // namespace bk
