// Particle files: any input is a definition or a reason; a system made from a definition runs
// through short and long frames with its count under the cap and every particle finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bk/Log.h"
#include "bk/Node.h"
#include "bk/ParticleSystem.h"
#include "bk/Plist.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bk::setLogSink([](const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bk::Value plist = bk::parsePlist(text, "fuzz.plist");
    if (plist.isNull()) return 0;
    std::string error;
    const auto definition = bk::parseParticleDefinition(plist, &error);
    if (!definition) {
        if (error.empty()) std::abort();
        return 0;
    }
    // Under a turned, mirrored parent, so free particles take the transform path.
    auto holder = bk::Node::create();
    holder->setScale(1.5f, -0.75f);
    holder->setRotation(33);
    auto system = bk::ParticleSystem::createWithDefinition(*definition);
    system->setRandomSeed(static_cast<uint32_t>(size));
    system->setPosition({40, 60});
    holder->addChild(system);
    const auto cap = static_cast<std::size_t>(definition->totalParticles);
    for (int frame = 0; frame < 40; ++frame) {
        system->update(frame % 9 == 8 ? 1.5f : 1.0f / 60);
        if (frame == 20) system->setPositionType(bk::ParticlePositionType::Relative);
        if (system->getParticleCount() > cap) std::abort();
    }
    for (std::size_t i = 0; i < system->getParticleCount(); ++i) {
        const bk::Vec2 p = system->getParticlePosition(i);
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) std::abort();
        if (!(system->getParticleSize(i) >= 0)) std::abort();
    }
    return 0;
}
