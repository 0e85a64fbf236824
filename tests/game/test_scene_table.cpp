// The one table of scenes: what the start-up, the host's --scene and --help read, and which
// content folder each first scene finds its files in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "CommandLine.h"
#include "GameScenes.h"
#include "SceneRegistry.h"
#include "bk/FileUtils.h"
#include "support/Stage.h"

namespace {

std::string firstLineOf(const std::string& path) {
    // A file that cannot be opened gives an empty string, which then fails the comparison with a
    // folder name.
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

TEST(SceneTable, NamesAreUniqueAndTheMainGameComesFirst) {
    std::set<std::string> names;
    for (const GameScene& scene : gameScenes()) {
        EXPECT_TRUE(names.insert(scene.name).second) << scene.name << " is listed twice";
    }
    // Must come before front(), which is undefined on an empty table.
    ASSERT_FALSE(gameScenes().empty());
    EXPECT_EQ(gameScenes().front().name, "main");
    EXPECT_TRUE(hasGameScene("main"));
    EXPECT_FALSE(hasGameScene("menu"));
    EXPECT_EQ(findGameScene("menu"), nullptr);
}

TEST(SceneTable, TheHostAcceptsAndListsExactlyTheTablesNames) {
    std::vector<std::string> table;
    for (const GameScene& scene : gameScenes()) table.push_back(scene.name);
    // Compares whole vectors, so the host has to list the same names in the same order, with none
    // added.
    EXPECT_EQ(bk::host::knownSceneNames(), table);
    for (const std::string& name : table) {
        const auto parsed = bk::host::parseCommandLine({"--scene", name}, nullptr);
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        EXPECT_EQ(parsed.options->scene, name);
        // Both sides are asked about a name from the table, so the host's registry has to agree
        // with the table's own lookup.
        EXPECT_EQ(bk::host::isSceneRegistered(name), hasGameScene(name)) << name;
    }
    const std::string usage = bk::host::usageText();
    // The leading space keeps a name from matching the tail of a longer word.
    for (const std::string& name : table) EXPECT_THAT(usage, ::testing::HasSubstr(" " + name));
}

TEST(SceneTable, EachFirstSceneFindsItsOwnFilesAheadOfTheSharedOnes) {
    struct Case {
        std::string scene, name, from;
    };
    // The first line of each fixture file names the folder it lies in, which tells equal file
    // names apart. "tundrel" shows both outcomes: endNode.ccbi falls back to publish, while
    // other/path7.png is found in its own folder.
    const std::vector<Case> cases = {
        {"main", "endNode.ccbi", "publish"},
        {"drimble", "endNode.ccbi", "drimble"},
        {"pellix", "endNode.ccbi", "pellix"},
        {"tundrel", "endNode.ccbi", "publish"},
        // A name with a folder part keeps it, inside the resolution folder.
        {"tundrel", "other/path7.png", "tundrel"},
        {"main", "other/path7.png", "publish"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene + ": " + c.name);
        // A new stage for each case, so search paths set for one scene cannot answer for the next.
        bk::test::Stage stage;
        bk::FileUtils& files = stage.director().files();
        files.setDefaultRoot(BK_FIXTURES_DIR "/scene-folders");
        useContentSearchPaths(files, c.scene);
        const std::string path = files.fullPathForFilename(c.name);
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(firstLineOf(path), c.from) << path;
    }
}

}  // namespace
