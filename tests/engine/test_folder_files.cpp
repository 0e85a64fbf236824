// Files reached through their opened folder: a save lands in the folder that was opened whatever
// its path names by then, a new file never takes another's place, and the reader turns down a
// link when asked to.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bk/FolderFiles.h"
#include "support/files_test_util.h"

namespace {

using bk::testing::listFolder;
using bk::testing::readFile;
using bk::testing::TempDir;
using bk::testing::writeFile;

TEST(FolderFiles, ASaveLandsInTheFolderThatWasOpened) {
    TempDir dir;
    std::filesystem::create_directory(dir / "out");
    std::filesystem::create_directory(dir / "data");
    writeFile(dir / "data/settings.json", "kept");
    std::string why;
    const bk::Folder out = bk::Folder::open(dir / "out", why);
    ASSERT_TRUE(out.isOpen()) << why;
    // The folder's path now leads to another folder.
    std::filesystem::rename(dir / "out", dir / "moved");
    ASSERT_EQ(::symlink((dir / "data").c_str(), (dir / "out").c_str()), 0);

    EXPECT_TRUE(bk::saveFileIn(out, "settings.json", "settings.json.tmp", "new", why)) << why;
    EXPECT_EQ(readFile(dir / "moved/settings.json"), "new");
    EXPECT_EQ(listFolder(dir / "moved"), std::vector<std::string>{"settings.json"});
    EXPECT_EQ(readFile(dir / "data/settings.json"), "kept");
    EXPECT_EQ(listFolder(dir / "data"), std::vector<std::string>{"settings.json"});

    // A folder at the temporary name is left alone where it may be someone's.
    std::filesystem::create_directories(dir / "moved/a.png.partial/inside");
    EXPECT_FALSE(bk::saveFileIn(out, "a.png", "a.png.partial", "x", why));
    EXPECT_EQ(why, "remove the old a.png.partial: " + std::string(std::strerror(EISDIR)));
    EXPECT_TRUE(std::filesystem::exists(dir / "moved/a.png.partial/inside"));
    EXPECT_TRUE(bk::saveFileIn(out, "a.png", "a.png.partial", "x", why, bk::Debris::Anything))
        << why;
    EXPECT_EQ(listFolder(dir / "moved"), (std::vector<std::string>{"a.png", "settings.json"}));
}

TEST(FolderFiles, ANewFileNeverTakesTheNameOfAnother) {
    TempDir dir;
    writeFile(dir / "a", "first");
    ASSERT_EQ(::symlink("/nonexistent", (dir / "b").c_str()), 0);  // a name taken by a link
    std::string why;
    const bk::Folder folder = bk::Folder::open(dir.path(), why);
    const std::vector<std::string> names = {"a", "b", "c"};
    auto nameFor = [&](int n) { return n < 3 ? names[static_cast<std::size_t>(n)] : ""; };
    EXPECT_EQ(bk::saveNewFileIn(folder, nameFor, "new.partial", "second", why), "c") << why;
    EXPECT_EQ(readFile(dir / "a"), "first");
    EXPECT_EQ(readFile(dir / "c"), "second");
    EXPECT_EQ(bk::saveNewFileIn(folder, nameFor, "new.partial", "third", why), "");
    EXPECT_EQ(why, "every name is taken");
    EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(FolderFiles, TheReaderFollowsALinkOnlyWhenAllowed) {
    TempDir dir;
    writeFile(dir / "file", "text");
    ASSERT_EQ(::symlink((dir / "file").c_str(), (dir / "link").c_str()), 0);
    EXPECT_EQ(bk::readFileAt(dir / "link", 100).text, "text");
    const bk::FileRead refused = bk::readFileAt(dir / "link", 100, bk::Links::Refuse);
    EXPECT_EQ(refused.status, bk::FileRead::Status::Damaged);
    EXPECT_EQ(refused.fault, "it is a symbolic link, not a regular file");
    EXPECT_EQ(bk::readFileAt(dir / "file", 3).fault, "larger than 3 bytes");
    EXPECT_EQ(bk::readFileAt(dir / "missing", 3).status, bk::FileRead::Status::Missing);
    EXPECT_EQ(bk::largerThan(64 * 1024), "larger than 64 KiB");
    EXPECT_EQ(bk::largerThan(16 << 20), "larger than 16 MiB");
}

}  // namespace
