// The scrolling world's upkeep: background tiles, the track line, ring groups made from the
// layouts of "bk.plist", and the distance score.
#include <cmath>

#include "Drimble.h"
#include "DrimbleRules.h"
#include "bk/Actions.h"
#include "bk/Log.h"
#include "bk/NodeGraph.h"
#include "shared/GameRandom.h"
#include "shared/VisibleRect.h"

using namespace bk;
using namespace drimble;

// Each call adds at most one tile, line and group, so an empty world fills over several frames.
// Track lines are not scrolled: once three exist they stay put.
void Drimble::updateSceneObjects(float dt) {
    if (backgroundTiles.size() < kMaxTiles) addTile();
    scrollAndPrune(backgroundTiles, dt);
    if (trackLines.size() < kMaxTrackLines) addTrackLine();
    if (circleGroups.size() < kMaxGroups) addCircleGroup();
    scrollAndPrune(circleGroups, dt);

    if (isRunning) {
        // At 60 frames a second the distance grows 6 a frame: 96 after 16 frames, then 102 on the
        // 17th, which scores a point and restarts at 0.
        const Distance next = runDistance({scrollDistance, score}, scrollSpeed, dt);
        scrollDistance = next.distance;
        score = next.score;
    }
}

template <class T>
void Drimble::scrollAndPrune(RefList<T>& list, float dt) {
    // Removal waits until the loop is over, because erasing from the list while iterating would
    // upset the iteration.
    std::vector<T*> gone;
    for (const Ref<T>& item : list) {
        // For a centred item this means its top edge is below y = 0; a tile 200 high goes once its
        // y is under -100.
        if (item->getPositionY() < -item->getBoundingBox().size.height / 2)
            gone.push_back(item.get());
        if (isRunning) item->setPositionY(item->getPositionY() + scrollSpeed * dt);
    }
    for (T* item : gone) {
        // The list still holds a reference here, so the item outlives its removal from the scene
        // until erase.
        item->removeFromParent();
        list.erase(item);
    }
}

namespace {
// Stacked on `below` (when there is one), overlapping it a little so no seam shows.
Vec2 stackedPosition(const Node* below, const Node& next, Vec2 first) {
    if (!below) return first;
    const float hBelow = below->getBoundingBox().size.height;
    const float h = next.getBoundingBox().size.height;
    // Two tiles 100 high, the lower at y 50: the next goes to 50 + 50 + 50 - 2 = 148 and starts at
    // 98, under the lower one's top at 100.
    return {below->getPositionX(), below->getPositionY() + hBelow / 2 + h / 2 - kStackOverlap};
}
}  // namespace

void Drimble::addTile() {
    auto tile = Sprite::create(tileImageFor(tileCount));
    const float h = tile->getBoundingBox().size.height;
    const Node* last = backgroundTiles.empty() ? nullptr : backgroundTiles.back();
    tile->setPosition(stackedPosition(last, *tile, {VisibleRect::center().x, h / 2}));
    addChild(tile, kTileZ);
    // Counts every tile made, not those alive, so the two pictures keep alternating after old
    // tiles are pruned.
    ++tileCount;
    backgroundTiles.pushBack(tile);
}

void Drimble::addTrackLine() {
    auto line = Sprite::create("dm_pointline.png");
    const Node* last = trackLines.empty() ? nullptr : trackLines.back();
    line->setPosition(stackedPosition(last, *line, VisibleRect::center()));
    addChild(line, kTrackZ);
    trackLines.pushBack(line);
}

void Drimble::addCircleGroup() {
    Ref<Node> group = createRandomCircle();
    group->setScale(kGroupScale, kGroupScale);
    if (circleGroups.empty()) {
        group->setPosition({VisibleRect::center().x, VisibleRect::top().y + kFirstGroupLift});
    } else {
        const Node* last = circleGroups.back();
        // The content size leaves out the 1.6 scale, so groups stand 640 / 2 + 150 = 470 points
        // apart.
        group->setPosition({last->getPositionX(),
                            last->getPositionY() + last->getContentSize().height / 2 + kGroupGap});
    }
    addChild(group, kGroupZ);
    // Drawn once per group, so each keeps a steady pace of 15 to 25 degrees a step.
    const float degrees = turnStepDegrees(game::random01());
    group->runAction(RepeatForever::create(RotateBy::create(kTurnStepSeconds, degrees)));
    // A group that comes in under the pause layer keeps still like the others until continue.
    if (pauseOverlay.menu()) group->pause();
    circleGroups.pushBack(group);
}

Ref<Node> Drimble::createRandomCircle() {
    auto group = Node::create();
    group->setContentSize({kGroupSide, kGroupSide});
    group->setAnchorPoint({0.5f, 0.5f});
    // An empty group still has its size, so stacking works and the collision check just finds no
    // rings.
    if (circleLayouts.empty()) return group;  // logged once when the layouts were read

    const std::size_t index = game::randomIndex(circleLayouts.size());
    const std::string layout = circleLayouts[index].asString();
    for (const std::string& pointText : splitLayout(layout)) {
        const std::optional<Vec2> point = parsePointText(pointText);
        if (!point) {
            bk::log("%s: layout %zu: '%s' is not a point; left out", kLayoutsFile, index,
                    pointText.c_str());
            continue;
        }
        Ref<Node> ring = loadNodeGraph("dm_circles.ccbi", this);
        ring->setScale(kRingScale);
        // The layout's y runs down and the group's runs up: {80,160} becomes {160,320}, and
        // {100,200} becomes {200,240}.
        ring->setPosition(layoutToGroup(*point));
        group->addChild(ring);
        // One colour per ring, shared by its direct children; each channel falls between 150 and
        // 254.
        const uint8_t r = ringChannel(game::randomIndex(105));
        const uint8_t g = ringChannel(game::randomIndex(105));
        const uint8_t b = ringChannel(game::randomIndex(105));
        for (const Ref<Node>& part : ring->getChildren()) part->setColor({r, g, b});
    }
    return group;
}

std::string Drimble::getRandomCircle() {
    // The list is built on first use and then kept. The drimble:: prefix is needed because the
    // member of the same name hides the function.
    if (circleImageNames.empty()) circleImageNames = drimble::circleImageNames();
    return circleImageNames[game::randomIndex(circleImageNames.size())];
}
