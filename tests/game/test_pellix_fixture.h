#pragma once
// The one-dot scene on a headless stage, with its own content folder searched first and tiny
// fixture modes (written to a scratch folder) in place of the 27 real ones where a test needs to
// know exactly which dot reaches the player.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "GameScenes.h"
#include "bk/Director.h"
#include "bk/FileUtils.h"
#include "bk/Settings.h"
#include "pellix/PellixMain.h"
#include "pellix/PellixRules.h"
#include "shared/GameRandom.h"
#include "shared/ZefHelper.h"
#include "support/Stage.h"
#include "support/files_test_util.h"

namespace pellix::test {

// A dot of a fixture mode: 'r', 'b' or 'g' at (x, y) from the segment's origin.
struct Dot {
    char kind;
    float x, y;
};

// The player starts 14 points right of the segments' x, so a dot at x 14 comes straight at it.
constexpr float kInPath = 14;

inline std::string dotJson(const Dot& d) {
    std::ostringstream out;
    const char* picture = d.kind == 'r'   ? "pelx_red_dot.png"
                          : d.kind == 'b' ? "pelx_bule_dot.png"
                                          : "pelx_green_dot.png";
    out << R"({"type": "node", "position": [)" << d.x << ", " << d.y << "]";
    if (d.kind == 'b') out << R"(, "tag": 4)";
    if (d.kind == 'g') out << R"(, "tag": 5)";
    out << R"(, "children": [{"type": "sprite", "file": ")" << picture << '"';
    if (d.kind == 'r') out << R"(, "color": [230, 0, 18])";
    out << "}]}";
    return out.str();
}

// A mode whose dots sit in one container child (`contained`) or directly under the root.
inline std::string modeJson(const std::vector<Dot>& dots, bool contained) {
    std::string list;
    for (const Dot& d : dots) list += (list.empty() ? "" : ", ") + dotJson(d);
    const std::string children =
        contained ? R"([{"type": "node", "id": "dots", "children": [)" + list + "]}]"
                  : "[" + list + "]";
    return R"({"format": "bk.nodegraph", "version": 1, "root": {"type": "node", "children": )" +
           children + "}}";
}

class PellixFixture : public ::testing::Test {
protected:
    explicit PellixFixture(bk::Size frame = {640, 960}) : stage(frame) {
        ZefHelper::destroyInstance();
        files().setDefaultRoot(BK_CONTENT_DIR);
        useContentSearchPaths(files(), "pellix");
        files().addSearchPath(scratch.path(), true);
        files().setWritablePath(scratch / "data");
    }
    ~PellixFixture() override { ZefHelper::destroyInstance(); }

    bk::Director& director() { return stage.director(); }
    bk::FileUtils& files() { return director().files(); }
    bk::Settings& settings() { return director().settings(); }

    void writeMode(const std::string& name, const std::vector<Dot>& dots, bool contained) {
        bk::testing::writeFile(scratch / name, modeJson(dots, contained));
    }

    // A new scene, running; with `modes` (file, height) in place of the real table.
    PellixMain* open(const std::vector<std::pair<std::string, float>>& modes = {}) {
        bk::Ref<bk::Scene> scene = PellixMain::scene();
        PellixMain* layer = sceneLayer(scene.get());
        if (layer && !modes.empty()) {
            std::vector<std::string> names;
            std::vector<float> heights;
            for (const auto& [name, height] : modes) {
                names.push_back(name);
                heights.push_back(height);
            }
            layer->setModeTable(names, heights);
        }
        const bool replacing = director().getRunningScene() != nullptr;
        director().runWithScene(scene);
        if (replacing) stage.step();  // the switch takes effect at the end of a frame
        return layer;
    }
    static PellixMain* sceneLayer(bk::Scene* scene) {
        if (!scene || scene->getChildren().empty()) return nullptr;
        return dynamic_cast<PellixMain*>(scene->getChildren().front().get());
    }
    PellixMain* running() { return sceneLayer(director().getRunningScene()); }

    void tap(bk::Vec2 at, int id = 0) {
        stage.touch(bk::TouchPhase::Began, id, at);
        stage.step();
        stage.touch(bk::TouchPhase::Ended, id, at);
        stage.step();
    }
    // Starts the run with a tap away from every button.
    void startRun() { tap(kOpenSpace); }

    // Steps until `done` holds (true) or `limit` frames have passed (false).
    bool stepUntil(const std::function<bool()>& done, int limit = 60 * 30) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            stage.step();
        }
        return done();
    }

    static bk::Vec2 worldOf(const bk::Node* node) {
        return node->getParent()->convertToWorldSpace(node->getPosition());
    }

    static constexpr bk::Vec2 kOpenSpace{60, 100};

    bk::test::Stage stage;
    bk::testing::TempDir scratch;
};

}  // namespace pellix::test
