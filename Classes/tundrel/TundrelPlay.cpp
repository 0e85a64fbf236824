// Play: the scrolling path, the off-path test on the drawn frame, the end of the run and the
// score.
#include "TundrelMain.h"
#include "TundrelRules.h"
#include "bk/Director.h"
#include "bk/Log.h"
#include "bk/Renderer.h"
#include "bk/Settings.h"
#include "shared/GameRandom.h"
#include "shared/SettingsKeys.h"
#include "shared/VisibleRect.h"

using namespace bk;
using namespace tundrel;

float TundrelMain::padTop() const {
    const Sprite* pad = touchPad.get();
    return pad ? pad->getPositionY() + pad->getContentSize().height / 2 : 0;
}

Ref<Sprite> TundrelMain::addPiece(const std::string& file, float bottom) {
    auto piece = Sprite::create(file);
    piece->setPosition({VisibleRect::getVisibleRect().size.width / 2,
                        bottom + piece->getContentSize().height / 2});
    addChild(piece, 1);
    pathPieces->pushBack(piece);
    return piece;
}

void TundrelMain::updatePathsContainer() {
    if (!pathPieces) {
        pathPieces = std::make_unique<RefList<Sprite>>();
        addPiece(kFirstPiece, padTop());
    }
    if (pathPieces->size() < kMaxPieces) {
        const int n = static_cast<int>(game::randomIndex(kRandomPieces)) + 1;
        const Sprite* last = pathPieces->back();
        addPiece(pieceName(n), last->getPositionY() + last->getContentSize().height / 2);
    }
    // A piece that has left the window is done with: out of the list and out of the scene, so
    // a long run does not pile them up.
    for (std::size_t i = 0; i < pathPieces->size();) {
        Sprite* piece = pathPieces->at(i);
        const Rect box = piece->getBoundingBox();
        if (box.maxY() < 0) {
            piece->removeFromParent();
            pathPieces->eraseAt(i);
        } else {
            ++i;
        }
    }
}

void TundrelMain::update(float dt) {
    updatePathsContainer();
    if (isStarted) {
        for (const Ref<Sprite>& piece : *pathPieces) {
            piece->setPositionY(piece->getPositionY() - scrollSpeed * dt);
        }
    }

    const std::optional<bool> offPath = isDotOffPath();
    if (!offPath) return;  // nothing drawn to read: the dot stays as it is
    offLineFrames = nextOffPathCount(offLineFrames, *offPath);
    Sprite* dot = playerDot.get();
    if (*offPath && offLineFrames >= kOffPathFrames) {
        if (dot) dot->setColor({255, 0, 0});
        if (!isOver) {
            Settings& settings = Director::getInstance().settings();
            if (score > settings.getInt(game::kTundrelBestKey, 0)) {
                settings.setInt(game::kTundrelBestKey, score);
                settings.flush();
            }
            isOver = true;
        }
    } else if (dot) {
        dot->setColor({255, 255, 255});
    }
}

std::optional<bool> TundrelMain::isDotOffPath() {
    const Sprite* dot = playerDot.get();
    if (!dot) return std::nullopt;
    const Probes probes = probesBeside(dot->getPosition(), dot->getBoundingBox().size.width);
    const std::optional<Color4B> left = readFramePixel(probes.left);
    const std::optional<Color4B> right = readFramePixel(probes.right);
    if (!left || !right) return std::nullopt;
    return isBlank(*left) || isBlank(*right);
}

// The one place the scene reads the screen.
std::optional<Color4B> TundrelMain::readFramePixel(Vec2 point) {
    const std::optional<Color4B> pixel = Director::getInstance().readPixel(point);
    if (!pixel && !saidNoFrame) {
        bk::log("tundrel: no drawn frame to read; the dot stays as it is");
        saidNoFrame = true;
    }
    return pixel;
}

void TundrelMain::updateLabel(float dt) {
    (void)dt;
    if (!isOver && isStarted) ++score;
    if (LabelSystem* label = scoreLabel.get()) label->setString(std::to_string(score));
}
