/*
 * Simulates and draws particle effects described by a property list or by a definition made in
 * code. Parsing looks up each key in a table of checking readers, and the resulting definition
 * goes to init, which settles the rate, the texture and the storage and schedules the updates.
 * Each update ages and moves the living particles, then emits new ones from a fractional counter;
 * draw turns the survivors into textured quads. Free particles are kept in world space and
 * relative ones in the node's own space, a choice that update, emit and draw must all treat alike.
 */
#include "bk/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "bk/Director.h"
#include "bk/FileUtils.h"
#include "bk/Log.h"
#include "bk/Maths.h"
#include "bk/Plist.h"
#include "bk/Texture.h"
#include "bk/Value.h"

namespace bk {

namespace {

// Thrown through fail by the readers and caught in parseParticleDefinition, which turns it into
// the error text; a reader called from elsewhere would let it escape.
struct Fault {
    std::string what;
};

[[noreturn]] void fail(std::string what) {
    throw Fault{std::move(what)};
}

float number(const Value& v, const std::string& key, double lo, double hi) {
    if (v.type() != Value::Type::Number) fail(key + " must be a number");
    const double d = v.asDouble();
    // NaN would pass both comparisons, so finiteness is tested as well. The limits are inclusive
    // and apply before the value is narrowed to float.
    if (!std::isfinite(d) || d < lo || d > hi) fail(key + " is out of range");
    return static_cast<float>(d);
}

std::string text(const Value& v, const std::string& key) {
    if (v.type() != Value::Type::Text) fail(key + " must be a string");
    return v.asString();
}

ParticleColor colour(const Value& v, const std::string& key) {
    const ValueVector* a = v.array();
    if (!a || a->size() != 4) fail(key + " must be an array of 4 numbers (r, g, b, a: 0..255)");
    return {number((*a)[0], key, 0, 255), number((*a)[1], key, 0, 255),
            number((*a)[2], key, 0, 255), number((*a)[3], key, 0, 255)};
}

constexpr double kBig = 1e6;

using Reader = std::function<void(ParticleDefinition&, const Value&, const std::string&)>;

// The returned reader outlives this call inside the table, so the member pointer and limits are
// captured by value.
Reader real(float ParticleDefinition::*field, double lo, double hi) {
    return [=](ParticleDefinition& d, const Value& v, const std::string& k) {
        d.*field = number(v, k, lo, hi);
    };
}

Reader colourOf(ParticleColor ParticleDefinition::*field) {
    return [=](ParticleDefinition& d, const Value& v, const std::string& k) {
        d.*field = colour(v, k);
    };
}

// Built once, on first use. A new definition field needs an entry here, or files that give its key
// are refused.
const std::map<std::string, Reader>& readers() {
    using D = ParticleDefinition;
    static const std::map<std::string, Reader> table = {
        {"totalParticles",
         [](D& d, const Value& v, const std::string& k) {
             const float n = number(v, k, 0, kMaxParticles);
             if (n != std::floor(n)) fail(k + " must be a whole number");
             d.totalParticles = static_cast<int>(n);
         }},
        {"emissionRate", real(&D::emissionRate, 0, 1e5)},
        {"duration",
         [](D& d, const Value& v, const std::string& k) {
             d.duration = number(v, k, -1, kBig);
             // The range alone would let -0.5 through; this leaves -1 as the only negative value,
             // which update runs without an end.
             if (d.duration < 0 && d.duration != -1) fail(k + " must be -1 or at least 0");
         }},
        {"lifetime", real(&D::lifetime, 0, 1000)},
        {"lifetimeVariance", real(&D::lifetimeVariance, 0, 1000)},
        {"startSize", real(&D::startSize, 0, 1e4)},
        {"startSizeVariance", real(&D::startSizeVariance, 0, 1e4)},
        {"endSize",
         [](D& d, const Value& v, const std::string& k) {
             d.endSize = number(v, k, -1, 1e4);
             // A negative end size makes emit keep the particle's size at birth.
             if (d.endSize < 0 && d.endSize != -1) fail(k + " must be -1 or at least 0");
         }},
        {"endSizeVariance", real(&D::endSizeVariance, 0, 1e4)},
        {"startColor", colourOf(&D::startColor)},
        {"startColorVariance", colourOf(&D::startColorVariance)},
        {"endColor", colourOf(&D::endColor)},
        {"endColorVariance", colourOf(&D::endColorVariance)},
        {"speed", real(&D::speed, -1e5, 1e5)},
        {"speedVariance", real(&D::speedVariance, 0, 1e5)},
        {"angle", real(&D::angle, -kBig, kBig)},
        {"angleVariance", real(&D::angleVariance, 0, kBig)},
        {"gravityX", [](D& d, const Value& v,
                        const std::string& k) { d.gravity.x = number(v, k, -kBig, kBig); }},
        {"gravityY", [](D& d, const Value& v,
                        const std::string& k) { d.gravity.y = number(v, k, -kBig, kBig); }},
        {"radialAcceleration", real(&D::radialAcceleration, -kBig, kBig)},
        {"radialAccelerationVariance", real(&D::radialAccelerationVariance, 0, kBig)},
        {"tangentialAcceleration", real(&D::tangentialAcceleration, -kBig, kBig)},
        {"tangentialAccelerationVariance", real(&D::tangentialAccelerationVariance, 0, kBig)},
        {"positionVarianceX",
         [](D& d, const Value& v, const std::string& k) {
             d.positionVariance.x = number(v, k, 0, 1e5);
         }},
        {"positionVarianceY",
         [](D& d, const Value& v, const std::string& k) {
             d.positionVariance.y = number(v, k, 0, 1e5);
         }},
        {"startSpin", real(&D::startSpin, -kBig, kBig)},
        {"startSpinVariance", real(&D::startSpinVariance, 0, kBig)},
        {"endSpin", real(&D::endSpin, -kBig, kBig)},
        {"endSpinVariance", real(&D::endSpinVariance, 0, kBig)},
        {"texture",
         [](D& d, const Value& v, const std::string& k) {
             d.texture = text(v, k);
             // An empty name passes here and leads init to the built-in dot.
             if (!d.texture.empty() && !FileUtils::isSafeContentName(d.texture))
                 fail(k + " '" + d.texture + "' is not a content file name");
         }},
        {"blend",
         [](D& d, const Value& v, const std::string& k) {
             const std::string b = text(v, k);
             if (b == "normal")
                 d.blend = BlendMode::Normal;
             else if (b == "additive")
                 d.blend = BlendMode::Additive;
             else
                 fail(k + " must be \"normal\" or \"additive\"");
         }},
        {"positionType",
         [](D& d, const Value& v, const std::string& k) {
             const std::string t = text(v, k);
             if (t == "free")
                 d.positionType = ParticlePositionType::Free;
             else if (t == "relative")
                 d.positionType = ParticlePositionType::Relative;
             else
                 fail(k + " must be \"free\" or \"relative\"");
         }},
        {"comment", [](D&, const Value& v, const std::string& k) { text(v, k); }},
    };
    return table;
}

uint8_t toByte(float v) {
    // The negated test sends NaN to 0 as well, so the cast below sees only values above 0 and
    // under 255.
    if (!(v > 0)) return 0;
    return v >= 255 ? 255 : static_cast<uint8_t>(v + 0.5f);
}

// A soft round dot for systems without a picture, shared while any system uses it.
Ref<Texture> dotTexture() {
    // Held weakly, so the texture goes with its last user and the next call builds it afresh.
    static std::weak_ptr<Texture> shared;
    if (Ref<Texture> t = shared.lock()) return t;
    constexpr int kSize = 32;
    std::vector<uint8_t> rgba(kSize * kSize * 4);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Pixel centres are mapped to -1..1: column 0 gives -0.96875 and column 31 gives
            // 0.96875, which keeps the dot symmetric.
            const float dx = (x + 0.5f) / kSize * 2 - 1, dy = (y + 0.5f) / kSize * 2 - 1;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float a = std::clamp(1.0f - d, 0.0f, 1.0f);
            uint8_t* p = &rgba[static_cast<std::size_t>((y * kSize + x) * 4)];
            p[0] = p[1] = p[2] = 255;
            // A smoothstep fades the alpha without a hard rim: half way out a is 0.5, and 0.25 * 2
            // * 255 = 127.5 rounds to 128.
            p[3] = toByte(a * a * (3 - 2 * a) * 255);
        }
    }
    Ref<Texture> t = Texture::fromPixels(rgba.data(), kSize, kSize, 2.0f);
    shared = t;
    return t;
}

// Gives each new system the seed of its own generator, so a system's sequence depends on the order
// of construction, not on how the systems' updates interleave.
Rand48& seeder() {
    static Rand48 generator(1);
    return generator;
}

// Leaves out tx and ty, because velocities, gravity and offsets turn and scale with the node but
// do not shift with its position.
Vec2 linear(const AffineTransform& t, Vec2 v) {
    return {t.a * v.x + t.c * v.y, t.b * v.x + t.d * v.y};
}

}  // namespace

// The first fault ends the parse and drops the half-filled definition. Absent keys keep
// ParticleDefinition's defaults, except totalParticles, which must be given; error may be null.
std::optional<ParticleDefinition> parseParticleDefinition(const Value& plist, std::string* error) {
    try {
        const ValueMap* map = plist.map();
        if (!map) fail("the file must hold a dictionary");
        ParticleDefinition d;
        if (!map->count("totalParticles")) fail("totalParticles is missing");
        for (const auto& [key, value] : *map) {
            auto reader = readers().find(key);
            if (reader == readers().end()) fail("unknown key '" + key + "'");
            reader->second(d, value, key);
        }
        return d;
    } catch (const Fault& fault) {
        if (error) *error = fault.what;
        return std::nullopt;
    }
}

// Reaches only systems constructed afterwards; existing ones have already drawn their seed.
void ParticleSystem::setSeed(uint32_t seed) {
    seeder().seed48(seed);
}

ParticleSystem::ParticleSystem() : random_(static_cast<uint32_t>(seeder().next())) {}

// The result is not null even on a fault: the system then comes back without init, holding no
// particles and with no update scheduled here.
Ref<ParticleSystem> ParticleSystem::create(const std::string& file) {
    auto system = std::make_shared<ParticleSystem>();
    std::string error;
    std::optional<ParticleDefinition> definition;
    if (!FileUtils::isSafeContentName(file)) {
        error = "not a content file name";
    } else if (!Director::getInstance().files().isFileExist(file)) {
        error = "file not found";
    } else {
        std::optional<std::string> source = Director::getInstance().files().readText(file);
        if (!source) {
            error = "cannot be read";
        } else {
            // The plist reader logs its own faults; the line below then adds nothing new.
            const Value plist = parsePlist(*source, file);
            if (plist.isNull()) return system;
            definition = parseParticleDefinition(plist, &error);
        }
    }
    if (!definition) {
        log("particles '%s': %s", file.c_str(), error.c_str());
        return system;
    }
    system->init(*definition);
    return system;
}

Ref<ParticleSystem> ParticleSystem::createWithDefinition(const ParticleDefinition& definition) {
    auto system = std::make_shared<ParticleSystem>();
    system->init(definition);
    return system;
}

void ParticleSystem::init(const ParticleDefinition& definition) {
    definition_ = definition;
    // A definition made in code has not met the parser's limits, so the count is bounded before it
    // sizes the storage.
    definition_.totalParticles = std::clamp(definition_.totalParticles, 0, kMaxParticles);
    // A negative rate is replaced by one that keeps the system about full: 100 particles living 2
    // seconds give 50 a second.
    emissionRate_ = definition_.emissionRate >= 0 ? definition_.emissionRate
                    : definition_.lifetime > 0
                        ? static_cast<float>(definition_.totalParticles) / definition_.lifetime
                        : 0.0f;
    if (!definition_.texture.empty()) texture_ = Texture::load(definition_.texture);
    if (!texture_) texture_ = dotTexture();
    particles_.reserve(static_cast<std::size_t>(definition_.totalParticles));
    active_ = true;
    scheduleUpdate();
}

void ParticleSystem::setEmissionRate(float perSecond) {
    if (!std::isfinite(perSecond) || perSecond < 0) {
        log("particles: emission rate %g refused", static_cast<double>(perSecond));
        return;
    }
    emissionRate_ = perSecond;
}

// Ends emission only; living particles go on in update until their time runs out.
void ParticleSystem::stopSystem() {
    active_ = false;
    emitCounter_ = 0;
}

// Removes the living particles at once. A rate from setEmissionRate stays in force, and the random
// sequence carries on from where it was.
void ParticleSystem::resetSystem() {
    particles_.clear();
    elapsed_ = 0;
    emitCounter_ = 0;
    active_ = definition_.totalParticles > 0;
}

// The result is in world points for free particles and in the node's space for relative ones.
Vec2 ParticleSystem::getParticlePosition(std::size_t i) const {
    const Particle& p = particles_.at(i);
    return p.origin + p.offset;
}

float ParticleSystem::spread(float value, float variance) {
    // Without variance no random number is drawn, so giving a field a variance shifts the sequence
    // for what follows. Otherwise a value of 10, a variance of 4 and a draw of 0.75 give 12.
    if (variance == 0) return value;
    return value + variance * static_cast<float>(random_.nextUnit() * 2 - 1);
}

// The living move before new particles are emitted, so room freed in this frame can be refilled in
// it, and a new particle keeps its birth state until the next update.
void ParticleSystem::update(float dt) {
    // Written this way to turn away NaN as well as negative steps.
    if (!(dt >= 0)) return;
    const bool free = definition_.positionType == ParticlePositionType::Free;
    // The identity lets the same formulas serve relative particles, whose motion stays in node
    // space.
    const AffineTransform world = free ? nodeToWorldTransform() : AffineTransform::identity();
    const Vec2 gravity = linear(world, definition_.gravity);

    for (std::size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.timeLeft -= dt;
        if (p.timeLeft <= 0) {
            // The last particle fills the gap, and i stays put so that the moved one is still
            // stepped in this frame. The order of particles is not kept.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        Vec2 radial;
        const float distance = p.offset.length();
        // A particle exactly at its origin has no outward direction, and the test avoids dividing
        // by zero.
        if (distance > 0) radial = p.offset / distance;
        const Vec2 tangential{-radial.y, radial.x};
        const Vec2 accel =
            radial * p.radialAcceleration + tangential * p.tangentialAcceleration + gravity;
        // Velocity comes first and the offset uses the new one: from rest, an acceleration of 10
        // over 0.1 s gives a velocity of 1 and a move of 0.1.
        p.velocity += accel * dt;
        p.offset += p.velocity * dt;
        p.color.r += p.deltaColor.r * dt;
        p.color.g += p.deltaColor.g * dt;
        p.color.b += p.deltaColor.b * dt;
        p.color.a += p.deltaColor.a * dt;
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.spin += p.deltaSpin * dt;
        ++i;
    }

    if (active_) {
        // Only the part of the frame before the end of the duration emits.
        double emitTime = dt;
        // With a duration of 1, 0.95 elapsed and a step of 0.1, only 0.05 s emits.
        if (definition_.duration >= 0)
            emitTime = std::clamp(definition_.duration - elapsed_, 0.0, static_cast<double>(dt));
        elapsed_ += dt;
        emitCounter_ += emitTime * emissionRate_;
        // The fraction is carried over: at 50 a second and 60 frames a second each frame adds
        // 0.833, so the first emits none and the second, at 1.667, emits one and keeps 0.667.
        const double whole = std::floor(emitCounter_);
        emitCounter_ -= whole;
        const double room = static_cast<double>(definition_.totalParticles) -
                            static_cast<double>(particles_.size());
        // Taking the smaller value before the cast keeps a long frame within int. Particles beyond
        // the room are dropped, not owed to later frames.
        emit(static_cast<int>(std::min(whole, room)), world);
        if (definition_.duration >= 0 && elapsed_ >= definition_.duration) stopSystem();
    }

    // This stays last, since leaving the parent can release the final reference to the system.
    if (!active_ && particles_.empty() && autoRemove_ && getParent()) removeFromParent();
}

void ParticleSystem::emit(int count, const AffineTransform& world) {
    const ParticleDefinition& d = definition_;
    // The square root of the area factor gives one scale for lengths without a direction: a node
    // scaled 2 by 2 gives 2, and 2 by 0.5 gives 1.
    const float scale = std::sqrt(std::fabs(world.a * world.d - world.b * world.c));
    const Vec2 centre{world.tx, world.ty};
    for (int n = 0; n < count; ++n) {
        Particle p{};
        const float life = spread(d.lifetime, d.lifetimeVariance);
        const Vec2 local{spread(0, d.positionVariance.x), spread(0, d.positionVariance.y)};
        const float angle = degreesToRadians(spread(d.angle, d.angleVariance));
        const float speed = spread(d.speed, d.speedVariance);
        p.origin = centre;
        p.offset = linear(world, local);
        p.velocity = linear(world, Vec2{maths::cos(angle), maths::sin(angle)} * speed);
        p.radialAcceleration = spread(d.radialAcceleration, d.radialAccelerationVariance) * scale;
        p.tangentialAcceleration =
            spread(d.tangentialAcceleration, d.tangentialAccelerationVariance) * scale;
        p.size = std::max(0.0f, spread(d.startSize, d.startSizeVariance)) * scale;
        const float endSize =
            d.endSize < 0 ? p.size : std::max(0.0f, spread(d.endSize, d.endSizeVariance)) * scale;
        auto pick = [&](const ParticleColor& c, const ParticleColor& v) {
            return ParticleColor{std::clamp(spread(c.r, v.r), 0.0f, 255.0f),
                                 std::clamp(spread(c.g, v.g), 0.0f, 255.0f),
                                 std::clamp(spread(c.b, v.b), 0.0f, 255.0f),
                                 std::clamp(spread(c.a, v.a), 0.0f, 255.0f)};
        };
        p.color = pick(d.startColor, d.startColorVariance);
        const ParticleColor end = pick(d.endColor, d.endColorVariance);
        p.spin = spread(d.startSpin, d.startSpinVariance);
        const float endSpin = spread(d.endSpin, d.endSpinVariance);
        // Tested after the draws, so a particle without life uses up the same random numbers as
        // any other; it also guards the divisions by life below.
        if (life <= 0) continue;
        p.timeLeft = life;
        // Changes per second that arrive at the end values as life runs out: red going from 200 to
        // 0 over 2 s changes by -100 a second.
        p.deltaColor = {(end.r - p.color.r) / life, (end.g - p.color.g) / life,
                        (end.b - p.color.b) / life, (end.a - p.color.a) / life};
        p.deltaSize = (endSize - p.size) / life;
        p.deltaSpin = (endSpin - p.spin) / life;
        particles_.push_back(p);
    }
}

void ParticleSystem::draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t opacity,
                          Color3B color) {
    if (particles_.empty()) return;
    // Free particles are stored in world points; map them as the node's own space would be.
    const AffineTransform toDraw = definition_.positionType == ParticlePositionType::Free
                                       ? nodeToWorld * nodeToWorldTransform().inverse()
                                       : nodeToWorld;
    const std::size_t n = particles_.size();
    // The buffers are members, so their storage serves again in later frames.
    vertices_.resize(n * 4);
    indices_.resize(n * 6);
    static constexpr Vec2 kCorners[4] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    static constexpr Vec2 kUv[4] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    for (std::size_t i = 0; i < n; ++i) {
        const Particle& p = particles_[i];
        const float half = p.size / 2;
        const float r = -degreesToRadians(p.spin);  // clockwise
        // Half the size is folded into the sine and cosine, so the unit corners below are turned
        // and scaled in one step.
        const float c = maths::cos(r) * half, s = maths::sin(r) * half;
        const Vec2 centre = p.origin + p.offset;
        // The node's colour tints red, green and blue, while its opacity acts on alpha alone:
        // alpha 128 at opacity 128 gives 64.
        const Color4B tint{toByte(p.color.r * color.r / 255), toByte(p.color.g * color.g / 255),
                           toByte(p.color.b * color.b / 255),
                           toByte(p.color.a * static_cast<float>(opacity) / 255)};
        for (int k = 0; k < 4; ++k) {
            const Vec2 corner{centre.x + kCorners[k].x * c - kCorners[k].y * s,
                              centre.y + kCorners[k].x * s + kCorners[k].y * c};
            vertices_[i * 4 + static_cast<std::size_t>(k)] = {toDraw.apply(corner), tint, kUv[k]};
        }
        const int base = static_cast<int>(i * 4);
        int* idx = &indices_[i * 6];
        // Two triangles share the diagonal between corners 1 and 2 and are wound the same way.
        idx[0] = base;
        idx[1] = base + 1;
        idx[2] = base + 2;
        idx[3] = base + 2;
        idx[4] = base + 1;
        idx[5] = base + 3;
    }
    renderer.drawTriangles(texture_.get(), vertices_.data(), vertices_.size(), indices_.data(),
                           indices_.size(), definition_.blend);
}

}  // namespace bk
