// The build identity: what the build made is the digest of the checkout as it stands, and the
// digest moves with any file of the four folders, not with hidden ones or files elsewhere.
#include <gtest/gtest.h>

#include <string>

#include "BuildIdentity.h"
#include "support/RunHost.h"
#include "support/files_test_util.h"

namespace {

using bk::testing::readFile;
using bk::testing::TempDir;
using bk::testing::writeFile;

// The identity tools/build-identity.cmake gives for the tree at `source`.
std::string identityOf(const TempDir& dir, const std::string& source) {
    const std::string out = dir / "identity.cpp";
    bk::testing::Launch launch;
    launch.program = BK_CMAKE_COMMAND;
    launch.args = {"-DSOURCE_DIR=" + source, "-DOUTPUT=" + out, "-P",
                   std::string(BK_SOURCE_DIR) + "/tools/build-identity.cmake"};
    const bk::testing::Ended ended = bk::testing::run(launch);
    EXPECT_TRUE(ended.ok()) << ended;
    const std::string text = readFile(out);
    const std::size_t at = text.find("return \"");
    return at == std::string::npos ? std::string() : text.substr(at + 8, 64);
}

TEST(BuildIdentity, IsTheDigestOfTheCheckout) {
    TempDir dir;
    const std::string built = bk::host::buildIdentity();
    EXPECT_EQ(built.size(), 64u);
    EXPECT_EQ(identityOf(dir, BK_SOURCE_DIR), built);
}

TEST(BuildIdentity, MovesWithTheFilesThatDecidePlayOnly) {
    TempDir dir;
    const std::string tree = dir / "tree";
    writeFile(tree + "/engine/src/a.cpp", "int a;\n");
    writeFile(tree + "/content/publish/rounds.plist", "<plist/>\n");
    const std::string first = identityOf(dir, tree);
    ASSERT_EQ(first.size(), 64u);
    EXPECT_EQ(identityOf(dir, tree), first);

    writeFile(tree + "/desktop/Host.cpp", "x\n");
    writeFile(tree + "/content/.DS_Store", "x\n");
    writeFile(tree + "/Classes/.swap/a.cpp", "x\n");
    EXPECT_EQ(identityOf(dir, tree), first) << "no file of play changed";

    writeFile(tree + "/content/publish/rounds.plist", "<plist></plist>\n");
    const std::string edited = identityOf(dir, tree);
    EXPECT_NE(edited, first);
    writeFile(tree + "/host/b.h", "\n");
    EXPECT_NE(identityOf(dir, tree), edited) << "a file added";
}

}  // namespace
