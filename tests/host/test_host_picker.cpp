// The brakkel binary headless, played by touch scripts as a player would: More Games opens the
// games picker, each card starts its scene, and the back control returns to the title, at every
// window shape the shape rule allows.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "BackControl.h"
#include "GamesPicker.h"
#include "support/RunHost.h"
#include "support/files_test_util.h"

#ifdef BK_HOST_BINARY

namespace {

using bk::testing::readFile;
using bk::testing::TempDir;
using bk::testing::writeFile;

// The title's More Games button, in design points.
constexpr float kMoreGamesX = 50, kMoreGamesY = 80;

std::string tap(int frame, float x, float y) {
    std::ostringstream out;
    out << frame << " down 0 " << x << ' ' << y << '\n'
        << frame + 4 << " up 0 " << x << ' ' << y << '\n';
    return out.str();
}

// The lines of `log` that say which scene started, in order.
std::vector<std::string> scenesStarted(const std::string& log) {
    std::vector<std::string> scenes;
    std::istringstream in(log);
    const std::string mark = ": to the scene ";
    for (std::string line; std::getline(in, line);)
        if (const auto at = line.find(mark); at != std::string::npos)
            scenes.push_back(line.substr(at + mark.size()));
    return scenes;
}

TEST(HostPickerEndToEnd, EachCardStartsItsSceneAndTheBackControlReturnsToTheTitle) {
    struct Shape {
        int width, height;
        float visibleHeight;  // in design points, after the shape rule
    };
    const Shape shapes[] = {{640, 960, 480}, {1080, 2340, 2340 / 3.375f}, {1920, 1080, 480}};
    for (const Shape& shape : shapes) {
        const std::string size = std::to_string(shape.width) + "x" + std::to_string(shape.height);
        SCOPED_TRACE(size);
        TempDir dir;
        const bk::host::PickerLayout picker = bk::host::pickerLayout(shape.visibleHeight);
        const bk::Vec2 back = bk::host::BackControl::centre({320, shape.visibleHeight});
        std::string script;
        for (int card = 0; card < 3; ++card) {
            const int at = 200 * card;
            script += tap(at + 60, kMoreGamesX, kMoreGamesY);
            if (card == 0) script += tap(at + 100, 300, picker.marksY);
            script += tap(at + 130, 160, picker.cardY[card]);
            script += tap(at + 200, back.x, back.y);
        }
        writeFile(dir / "script.txt", script);
        bk::testing::Launch launch;
        launch.program = BK_HOST_BINARY;
        launch.args = {
            "--headless",       "--size", size,         "--frames",   "700",           "--input",
            dir / "script.txt", "--data", dir / "data", "--messages", dir / "m.jsonl", "--log",
            dir / "log.txt",    "--seed", "3"};
        const bk::testing::Ended ended = bk::testing::run(launch);
        const std::string log = readFile(dir / "log.txt");
        ASSERT_TRUE(ended.ok()) << ended << log;
        EXPECT_EQ(scenesStarted(log), (std::vector<std::string>{"drimble", "main", "pellix", "main",
                                                                "tundrel", "main"}))
            << log;
        std::istringstream messages(readFile(dir / "m.jsonl"));
        int moreGames = 0;
        for (std::string line; std::getline(messages, line);)
            if (nlohmann::json::parse(line, nullptr, false).value("message", "") == "moreApps")
                ++moreGames;
        EXPECT_EQ(moreGames, 3);
        const nlohmann::json saved =
            nlohmann::json::parse(readFile(dir / "data/settings.json"), nullptr, false);
        EXPECT_EQ(saved.value("colourMarks", false), true) << saved;
    }
}

}  // namespace

#endif
