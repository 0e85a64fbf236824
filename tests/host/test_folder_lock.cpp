/*
 * Checks that a folder lock admits one holder at a time, is released on destruction, and reports a
 * folder it can't use.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include "FolderLock.h"
#include "support/files_test_util.h"

namespace bk::host {
namespace {

using bk::testing::TempDir;

TEST(FolderLock, OneHolderAtATimeAndFreeOnceItIsGone) {
    TempDir dir;
    auto first = std::make_unique<FolderLock>(dir.path());
    EXPECT_EQ(first->state(), FolderLock::State::Held);
    // A second open of the lock file, as another process would have.
    FolderLock second(dir.path());
    EXPECT_EQ(second.state(), FolderLock::State::Busy);
    first.reset();
    // The refused lock is still alive here, so a Busy one must not keep the folder taken.
    FolderLock third(dir.path() + "/");
    EXPECT_EQ(third.state(), FolderLock::State::Held);
}

TEST(FolderLock, AFolderWhereNoLockFileCanBeMadeFails) {
    FolderLock lock("/nonexistent/folder");
    EXPECT_EQ(lock.state(), FolderLock::State::Failed);
    // The error names the whole path of the lock file.
    EXPECT_NE(lock.error().find("/nonexistent/folder/brakkel.lock"), std::string::npos)
        << lock.error();
}

}  // namespace
}  // namespace bk::host
