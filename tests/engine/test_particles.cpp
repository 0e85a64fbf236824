/*
 * Drives particle systems through a test stage in fixed time steps and checks what can be counted
 * or computed by hand: how many particles live, where they are, when a system ends and what
 * reaches the screen. Systems come either from plist fixtures or from a definition built in code,
 * and emit once they are in the scene and the stage is stepped. The parser is also tested alone,
 * on inline plists and on the documented example. The drawing test at the end renders real frames
 * and reads pixels back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bk/FileUtils.h"
#include "bk/ParticleSystem.h"
#include "bk/Plist.h"
#include "bk/Scene.h"
#include "support/Stage.h"
#include "test_drawing_fixture.h"

using namespace bk;

namespace {

constexpr float kFrame = 1.0f / 60;

struct ParticleStage : test::Stage {
    ParticleStage() {
        // Bare names such as "trail.plist" are looked up under this folder, so the root is set
        // before a test creates a system.
        director().files().setDefaultRoot(BK_FIXTURES_DIR "/particles");
        scene = Scene::create();
        director().runWithScene(scene);
    }
    Ref<Scene> scene;
};

// One particle a second that neither moves nor changes, unless a test says so.
ParticleDefinition still() {
    // At a rate of 60, a step of kFrame emits one particle, and a life of 100 s outlasts the tests
    // that use this. The count therefore climbs by one a frame and stays at the cap of 10.
    ParticleDefinition d;
    d.totalParticles = 10;
    d.emissionRate = 60;
    d.lifetime = 100;
    d.startSize = 4;
    return d;
}

// Keeps the system's own index order, so comparing two lists also compares the order of the
// particles.
std::vector<Vec2> positions(const ParticleSystem& s) {
    std::vector<Vec2> out;
    for (std::size_t i = 0; i < s.getParticleCount(); ++i) out.push_back(s.getParticlePosition(i));
    return out;
}

}  // namespace

TEST(Particles, CountNeverExceedsTheCap) {
    ParticleStage stage;
    auto trail = ParticleSystem::create("trail.plist");
    EXPECT_TRUE(stage.logLines().empty());
    ASSERT_EQ(trail->getTotalParticles(), 50);
    EXPECT_FLOAT_EQ(trail->getEmissionRate(), 500);
    stage.scene->addChild(trail);
    std::size_t most = 0;
    for (int frame = 0; frame < 240; ++frame) {
        // Frame 0 is already a long one: 500 a second over 0.2 s makes 100 particles due, twice
        // the cap.
        stage.step(1, frame % 7 == 0 ? 0.2f : kFrame);  // some long frames too
        most = std::max(most, trail->getParticleCount());
        ASSERT_LE(trail->getParticleCount(), 50u) << "frame " << frame;
    }
    // Shows that the cap was really reached, without which the loop's check would prove little.
    EXPECT_EQ(most, 50u);

    // No emission: the particles live out their lives (at most 2 s) and none follow.
    trail->setEmissionRate(0);
    // 121 frames are just over 2 s, so even a particle born in the last emitting frame has died.
    stage.step(121, kFrame);
    EXPECT_EQ(trail->getParticleCount(), 0u);
    EXPECT_TRUE(trail->isActive());
    EXPECT_EQ(trail->getParent(), stage.scene.get());
}

TEST(Particles, EmissionIsCountedExactlyOverShortAndLongFrames) {
    ParticleStage stage;
    auto shortFrames = ParticleSystem::createWithDefinition(still());
    auto longFrame = ParticleSystem::createWithDefinition(still());
    stage.scene->addChild(shortFrames);
    stage.step(9, kFrame);
    EXPECT_EQ(shortFrames->getParticleCount(), 9u);
    stage.scene->addChild(longFrame);
    // One step of 0.15 s at 60 a second gives 9 particles, as many as nine short frames. The
    // system is added only now so that it sees this step alone. The other one would reach 18 and
    // is held at 10.
    stage.step(1, 0.15f);
    EXPECT_EQ(longFrame->getParticleCount(), 9u);
    EXPECT_EQ(shortFrames->getParticleCount(), 10u);  // the cap
}

TEST(Particles, AFiniteSystemRemovesItselfWhenItsLastParticleDies) {
    ParticleStage stage;
    auto burst = ParticleSystem::create("burst.plist");
    auto keep = ParticleSystem::create("burst.plist");
    burst->setAutoRemoveOnFinish(true);
    stage.scene->addChild(burst);
    stage.scene->addChild(keep);
    // The handle doesn't keep the system alive; it turns false when the system is destroyed.
    Handle<Node> watch(burst);
    // With the local reference gone, the scene's is the one left. Otherwise the system would
    // outlive its removal and the handle would stay true.
    burst.reset();

    constexpr float kTick = 1.0f / 64;  // exact in binary, like the file's times
    stage.step(12, kTick);              // 5 a frame; then the duration is over
    ASSERT_TRUE(watch);
    EXPECT_EQ(static_cast<ParticleSystem*>(watch.get())->getParticleCount(), 60u);
    EXPECT_FALSE(static_cast<ParticleSystem*>(watch.get())->isActive());
    // This ends at frame 43. Particles born in frame 12 and dying in frame 44 live 32 ticks, so
    // only the last five remain.
    stage.step(31, kTick);  // the last ones, born in frame 12, die in frame 44
    ASSERT_TRUE(watch);
    EXPECT_EQ(static_cast<ParticleSystem*>(watch.get())->getParticleCount(), 5u);
    // Frame 44 takes the last five particles and, in the same step, the system itself.
    stage.step(1, kTick);
    EXPECT_FALSE(watch);
    // Without auto-removal the finished system stays, empty.
    EXPECT_EQ(keep->getParent(), stage.scene.get());
    EXPECT_EQ(keep->getParticleCount(), 0u);

    // Reset starts it over.
    keep->resetSystem();
    EXPECT_TRUE(keep->isActive());
    stage.step(6, kTick);
    EXPECT_EQ(keep->getParticleCount(), 30u);
    // Stopping ends emission but spares the living: after 12 frames none has reached its 32 ticks,
    // so all 30 remain.
    keep->stopSystem();
    stage.step(6, kTick);
    EXPECT_EQ(keep->getParticleCount(), 30u);
}

TEST(Particles, TheSameSeedGivesTheSameParticles) {
    auto run = [](uint32_t seed) {
        ParticleStage stage;
        // The seed is set for the class, not for one system, so it has to be in place before
        // anything is emitted.
        ParticleSystem::setSeed(seed);
        auto trail = ParticleSystem::create("trail.plist");
        trail->setPosition({160, 240});
        stage.scene->addChild(trail);
        stage.step(45, kFrame);
        return positions(*trail);
    };
    const std::vector<Vec2> first = run(7);
    // Rules out a match between two empty lists in the comparisons below.
    EXPECT_EQ(first.size(), 50u);
    EXPECT_EQ(run(7), first);
    EXPECT_NE(run(8), first);
}

TEST(Particles, GravityAcceleratesAndCanChangeWhileRunning) {
    ParticleStage stage;
    ParticleDefinition d = still();
    // With a single particle, index 0 means the same one throughout the test.
    d.totalParticles = 1;
    auto s = ParticleSystem::createWithDefinition(d);
    s->setPosition({100, 300});
    stage.scene->addChild(s);
    stage.step(1, kFrame);  // emitted at the emitter
    ASSERT_EQ(s->getParticleCount(), 1u);
    EXPECT_EQ(s->getParticlePosition(0), (Vec2{100, 300}));

    // Set after the birth, so it must act on a particle already alive. The sum 1 + ... + 60 is
    // 1830, which makes the fall about 50.83 and leaves y near 249.17.
    s->setGravity({0, -100});
    stage.step(60, kFrame);  // speed += g dt, then place += speed dt: 100 dt^2 (1 + ... + 60)
    EXPECT_NEAR(s->getParticlePosition(0).y, 300 - 100.0f / 3600 * 1830, 1e-2f);
    EXPECT_NEAR(s->getParticlePosition(0).x, 100, 1e-4f);
}

TEST(Particles, FreeParticlesStayInTheWorldRelativeOnesFollowTheEmitter) {
    ParticleStage stage;
    auto holder = Node::create();
    // The scale makes world and local coordinates differ: the systems at (50, 50) lie at (100,
    // 100) in the world.
    holder->setScale(2);
    stage.scene->addChild(holder);
    ParticleDefinition d = still();
    d.totalParticles = 1;
    auto free = ParticleSystem::createWithDefinition(d);
    // The first system was built before this change and keeps the default type, which leaves its
    // particles in the world.
    d.positionType = ParticlePositionType::Relative;
    auto relative = ParticleSystem::createWithDefinition(d);
    for (const Ref<ParticleSystem>& s : {free, relative}) {
        s->setPosition({50, 50});
        holder->addChild(s);
    }
    stage.step(1, kFrame);
    EXPECT_EQ(free->getParticlePosition(0), (Vec2{100, 100}));  // world
    EXPECT_FLOAT_EQ(free->getParticleSize(0), 8);               // scaled by the emitter's world
    EXPECT_EQ(relative->getParticlePosition(0), (Vec2{0, 0}));  // the system's own space
    EXPECT_FLOAT_EQ(relative->getParticleSize(0), 4);

    // Moves both emitters to (160, 100) in the world. The free particle stays at (100, 100), while
    // the relative one keeps its local (0, 0) and so travels along.
    free->setPosition({80, 50});
    relative->setPosition({80, 50});
    stage.step(1, kFrame);
    EXPECT_EQ(free->getParticlePosition(0), (Vec2{100, 100}));
    EXPECT_EQ(relative->getParticlePosition(0), (Vec2{0, 0}));
    EXPECT_EQ(relative->convertToWorldSpace(relative->getParticlePosition(0)), (Vec2{160, 100}));
}

TEST(Particles, BrokenFilesLogOneLineAndEmitNothing) {
    struct Case {
        const char* file;
        const char* fault;
    };
    // The last case leads to the same trail.plist that loads under its plain name, so it is the
    // path that is refused, not the content.
    const Case cases[] = {
        {"unknown_key.plist", "unknown key 'emisionRate'"},
        {"bad_number.plist", "totalParticles is out of range"},
        {"broken.plist", "broken.plist"},
        {"missing.plist", "file not found"},
        {"../particles/trail.plist", "not a content file name"},
    };
    for (const Case& c : cases) {
        // A new stage for each case starts with an empty log, which lets the count below be
        // exactly one.
        ParticleStage stage;
        auto s = ParticleSystem::create(c.file);
        ASSERT_NE(s, nullptr);
        stage.scene->addChild(s);
        // Thirty frames also show that the fault is not logged again on every update.
        stage.step(30, kFrame);
        EXPECT_EQ(s->getParticleCount(), 0u) << c.file;
        EXPECT_FALSE(s->isActive());
        ASSERT_EQ(stage.logLines().size(), 1u) << c.file;
        EXPECT_NE(stage.logLines().front().find(c.file), std::string::npos);
        EXPECT_NE(stage.logLines().front().find(c.fault), std::string::npos)
            << stage.logLines().front();
    }
}

TEST(Particles, DefinitionChecksTypesAndRanges) {
    auto parse = [](const std::string& body, std::string* error) {
        const Value v = parsePlist("<plist><dict>" + body + "</dict></plist>", "inline");
        return parseParticleDefinition(v, error);
    };
    // totalParticles is required, so the cases carry a valid one to let the fault under test be
    // the one reported.
    const std::string base = "<key>totalParticles</key><integer>5</integer>";
    struct Case {
        std::string body;
        const char* fault;
    };
    const Case cases[] = {
        {"", "totalParticles is missing"},
        {base + "<key>lifetime</key><string>long</string>", "lifetime must be a number"},
        {base + "<key>lifetime</key><real>-1</real>", "lifetime is out of range"},
        {base + "<key>duration</key><real>-0.5</real>", "duration must be -1 or at least 0"},
        {base + "<key>startColor</key><array><real>1</real></array>", "startColor must be"},
        {base + "<key>endColor</key><array><real>0</real><real>0</real><real>0</real>"
                "<real>256</real></array>",
         "endColor is out of range"},
        {base + "<key>blend</key><string>screen</string>", "blend must be"},
        {base + "<key>positionType</key><string>grouped</string>", "positionType must be"},
        {base + "<key>texture</key><string>/etc/x.png</string>", "not a content file name"},
        {"<key>totalParticles</key><real>2.5</real>", "must be a whole number"},
    };
    // Only part of the message has to match, so its wording around the fault may vary.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parse(c.body, &error)) << c.body;
        EXPECT_NE(error.find(c.fault), std::string::npos) << c.body << " gave: " << error;
    }
    std::string error;
    auto d = parse(base +
                       "<key>gravityY</key><real>-9</real><key>blend</key><string>additive"
                       "</string><key>positionType</key><string>relative</string>",
                   &error);
    ASSERT_TRUE(d) << error;
    EXPECT_EQ(d->totalParticles, 5);
    EXPECT_EQ(d->gravity, (Vec2{0, -9}));
    EXPECT_EQ(d->blend, BlendMode::Additive);
    EXPECT_EQ(d->positionType, ParticlePositionType::Relative);
    // Emission rate by default: the cap over the lifetime.
    EXPECT_FLOAT_EQ(ParticleSystem::createWithDefinition(*d)->getEmissionRate(), 5.0f);
}

// The example in docs/particles.md is a file the reader takes.
TEST(Particles, TheDocumentedExampleParses) {
    std::ifstream in(BK_SOURCE_DIR "/docs/particles.md");
    const std::string doc{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::size_t start = doc.find("```xml\n");
    // Must stop here on failure, since the offsets below are computed from start.
    ASSERT_NE(start, std::string::npos);
    // The opening fence with its line break is 7 characters. Searching after it avoids finding
    // that fence again as the closing one.
    const std::size_t end = doc.find("```", start + 7);
    std::string error;
    auto d =
        parseParticleDefinition(parsePlist(doc.substr(start + 7, end - start - 7), "doc"), &error);
    ASSERT_TRUE(d) << error;
    EXPECT_EQ(d->totalParticles, 120);
    EXPECT_EQ(d->blend, BlendMode::Additive);
    EXPECT_FLOAT_EQ(d->angle, 270);
}

class ParticleDrawing : public test::DrawingTest {};

// Two particles on one spot, through the renderer in one batch: additive adds, normal covers.
TEST_P(ParticleDrawing, OneBatchPerSystemBlendedAsTheFileSays) {
    ParticleDefinition d = still();
    d.totalParticles = 2;
    // 120 a second over one frame of 1/60 s emits both particles in a single step.
    d.emissionRate = 120;
    d.startSize = 20;
    // A red of 100 leaves room for the sum: two additive layers give 200, below the limit of 255.
    d.startColor = {100, 0, 0, 255};
    d.blend = BlendMode::Additive;
    auto glow = ParticleSystem::createWithDefinition(d);
    glow->setPosition({100, 240});
    d.blend = BlendMode::Normal;
    auto plain = ParticleSystem::createWithDefinition(d);
    plain->setPosition({220, 240});
    scene().addChild(glow);
    stage().step(1, kFrame);
    ASSERT_EQ(glow->getParticleCount(), 2u);
    drawFrame();
    EXPECT_EQ(renderer().lastFrameStats().drawCalls, 1);
    // Each particle is a quad of two triangles, and both go out in one draw call.
    EXPECT_EQ(renderer().lastFrameStats().triangles, 4);
    EXPECT_TRUE(test::near(at({100, 240}), {200, 0, 0, 255}, 12));
    EXPECT_TRUE(test::near(at({100, 255}), test::kBlack, 0));  // outside the 20-point dot

    scene().addChild(plain);
    // The first system is at its cap, so this step only fills the second one.
    stage().step(1, kFrame);
    // An opacity of 128 halves each layer to about 50, and the two add up to 100.
    glow->setOpacity(128);
    drawFrame();
    EXPECT_EQ(renderer().lastFrameStats().drawCalls, 2);
    EXPECT_TRUE(test::near(at({100, 240}), {100, 0, 0, 255}, 12));
    // Two opaque layers of 100 in normal blending still show 100, because the upper one replaces
    // the lower.
    EXPECT_TRUE(test::near(at({220, 240}), {100, 0, 0, 255}, 12));
}

// The parameterized test above runs only through this instantiation, which supplies the backends.
BK_DRAWING_BACKENDS(ParticleDrawing);
