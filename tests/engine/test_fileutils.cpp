/*
 * Checks how bk::FileUtils finds files from a root, a list of search paths and resolution folders,
 * then how it reads them and sets a writable folder. The fixture builds a small tree on disk for
 * each test and makes it the root, so expected answers are mostly paths inside that tree. Search
 * lists, where a test uses them, are set before the lookups. A LogCapture made just before failing
 * calls counts the lines they log.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bk/FileUtils.h"
#include "support/files_test_util.h"

using bk::FileUtils;
using bk::testing::LogCapture;
using bk::testing::TempDir;
using bk::testing::writeFile;

namespace {

class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Three files share the name pic.png, so the path returned shows which folder won. Each
        // file's content is its own relative path.
        for (const char* name : {"scene/hd/pic.png", "scene/pic.png", "shared/pic.png",
                                 "shared/hd/icon.png", "shared/only.txt", "top.txt"}) {
            writeFile(dir / name, name);
        }
        files.setDefaultRoot(dir.path());
    }

    TempDir dir;
    FileUtils files;
};

}  // namespace

TEST_F(FileUtilsTest, TriesResolutionFoldersThenEachSearchPathInOrder) {
    files.setSearchPaths({"scene", "shared/"});
    files.setSearchResolutionsOrder({"hd"});
    EXPECT_EQ(files.searchPaths(), (std::vector<std::string>{"scene/", "shared/"}));
    EXPECT_EQ(files.fullPathForFilename("pic.png"), dir / "scene/hd/pic.png");
    EXPECT_EQ(files.fullPathForFilename("icon.png"), dir / "shared/hd/icon.png");
    EXPECT_EQ(files.fullPathForFilename("only.txt"), dir / "shared/only.txt");

    // Changing the lists drops cached answers.
    files.setSearchResolutionsOrder({});
    // The same name gave scene/hd/pic.png above, so a stale cached answer would show here.
    EXPECT_EQ(files.fullPathForFilename("pic.png"), dir / "scene/pic.png");
    // The folder is already listed, as shared/, so adding it again moves it to the front and
    // leaves no duplicate.
    files.addSearchPath("shared", /*front=*/true);
    EXPECT_EQ(files.searchPaths(), (std::vector<std::string>{"shared/", "scene/"}));
    EXPECT_EQ(files.fullPathForFilename("pic.png"), dir / "shared/pic.png");
    files.addSearchResolutionsOrder("hd");
    EXPECT_EQ(files.fullPathForFilename("icon.png"), dir / "shared/hd/icon.png");
    files.setDefaultRoot(dir / "scene");
    files.setSearchPaths({""});
    // The hd folder added above is still in force and now applies below the new root.
    EXPECT_EQ(files.fullPathForFilename("pic.png"), dir / "scene/hd/pic.png");
}

TEST_F(FileUtilsTest, EmptySearchListMeansTheRoot) {
    EXPECT_EQ(files.fullPathForFilename("top.txt"), dir / "top.txt");
    EXPECT_EQ(files.fullPathForFilename("shared/only.txt"), dir / "shared/only.txt");
}

TEST_F(FileUtilsTest, AbsoluteSearchPathsAndNames) {
    TempDir other;
    writeFile(other / "elsewhere.txt", "x");
    files.setSearchPaths({"scene", other.path()});
    EXPECT_EQ(files.fullPathForFilename("elsewhere.txt"), other / "elsewhere.txt");
    EXPECT_EQ(files.fullPathForFilename(dir / "top.txt"), dir / "top.txt");

    LogCapture logs;
    EXPECT_EQ(files.fullPathForFilename(other / "missing.txt"), "");
    // An absolute name is not looked for inside the search paths.
    EXPECT_EQ(files.fullPathForFilename("/pic.png"), "");
    EXPECT_EQ(logs.lines().size(), 2u);
}

TEST_F(FileUtilsTest, MissingFileIsEmptyWithOneLogLineNamingIt) {
    files.setSearchPaths({"scene", "shared"});
    LogCapture logs;
    EXPECT_EQ(files.fullPathForFilename("ghost.png"), "");
    // Stops the test if nothing was logged, since the next line reads element 0.
    ASSERT_EQ(logs.lines().size(), 1u);
    EXPECT_NE(logs.lines()[0].find("\"ghost.png\""), std::string::npos);

    logs.clear();
    EXPECT_FALSE(files.isFileExist("ghost.png"));
    EXPECT_FALSE(files.isFileExist("scene/hd"));  // folders are not files
    EXPECT_FALSE(files.isFileExist(""));
    EXPECT_TRUE(logs.lines().empty());

    // A miss is not remembered: the file may appear later.
    writeFile(dir / "shared/ghost.png", "now");
    EXPECT_EQ(files.fullPathForFilename("ghost.png"), dir / "shared/ghost.png");
}

TEST_F(FileUtilsTest, DotDotNamesAreResolvedLikeAnyOther) {
    files.setSearchPaths({"scene"});
    // The .. stays in the answer as written; the path is not shortened to shared/only.txt.
    EXPECT_EQ(files.fullPathForFilename("../shared/only.txt"), dir / "scene/../shared/only.txt");
}

TEST_F(FileUtilsTest, ReadsTextAndBytes) {
    // The length is given because the first byte is zero: without it the string would end there
    // and the file would be empty.
    writeFile(dir / "bin.dat", std::string("\x00\x01\xff", 3));
    EXPECT_EQ(files.readText("top.txt"), std::optional<std::string>("top.txt"));
    EXPECT_EQ(files.readBytes("bin.dat"), (std::vector<unsigned char>{0x00, 0x01, 0xff}));

    LogCapture logs;
    EXPECT_FALSE(files.readText("nope.txt").has_value());
    EXPECT_FALSE(files.readBytes("nope.dat").has_value());
    EXPECT_EQ(logs.lines().size(), 2u);
}

TEST_F(FileUtilsTest, WritablePathIsCreatedAndEndsWithASlash) {
    EXPECT_TRUE(files.setWritablePath(dir / "data/nested"));
    EXPECT_EQ(files.writablePath(), dir / "data/nested/");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "data/nested"));

    LogCapture logs;
    // top.txt is a regular file, so no folder can be made beneath it.
    EXPECT_FALSE(files.setWritablePath(dir / "top.txt/inside"));
    EXPECT_FALSE(files.setWritablePath(""));
    // Both refused calls leave the earlier writable path in place.
    EXPECT_EQ(files.writablePath(), dir / "data/nested/");
    EXPECT_EQ(logs.lines().size(), 2u);
}
