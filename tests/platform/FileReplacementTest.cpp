// SPDX-License-Identifier: GPL-3.0-or-later
// Replacing a file's contents: what the file's names, owner and folder are
// afterwards, and the names it can be done for.

#include "platform/FileReplacement.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TempTree.h"
#include "platform/ResolvedPath.h"

namespace burnet {
namespace {

namespace fs = std::filesystem;

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

struct stat statOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

TEST(FileReplacement, EveryNameOfAFileSeesTheNewBytes) {
    testing::TempTree tree;
    tree.write("chip.bin", "old bytes");
    ASSERT_EQ(::link(tree.path("chip.bin").c_str(), tree.path("copy.bin").c_str()), 0);
    ASSERT_EQ(::symlink("chip.bin", tree.path("link.bin").c_str()), 0);
    std::string error;
    ASSERT_TRUE(replaceFileContents(tree.path("link.bin"), "new", error)) << error;
    EXPECT_EQ(contents(tree.path("chip.bin")), "new");
    EXPECT_EQ(contents(tree.path("copy.bin")), "new");  // a hard link: written in place
    EXPECT_TRUE(fs::is_symlink(tree.path("link.bin")));
    EXPECT_EQ(statOf(tree.path("chip.bin")).st_nlink, 2u);
    EXPECT_EQ(names(tree.root()), (std::vector<std::string>{"chip.bin", "copy.bin", "link.bin"}));

    // A link to a file not there yet makes the file, not a file in place of the link.
    ASSERT_EQ(::symlink("sub/made.bin", tree.path("ahead.bin").c_str()), 0);
    fs::create_directory(tree.path("sub"));
    ASSERT_TRUE(replaceFileContents(tree.path("ahead.bin"), "made", error)) << error;
    EXPECT_TRUE(fs::is_symlink(tree.path("ahead.bin")));
    EXPECT_EQ(contents(tree.path("sub/made.bin")), "made");
    EXPECT_EQ(names(tree.path("sub")), std::vector<std::string>{"made.bin"});
}

TEST(FileReplacement, AnyNameTheFolderTakesCanBeReplacedAndNothingIsLeftBeside) {
    testing::TempTree tree;
    for (const size_t length : {1, 200, 242, 243, 250, 255}) {
        SCOPED_TRACE(length);
        const std::string name(length, 'n');
        std::string error;
        ASSERT_TRUE(replaceFileContents(tree.path(name), "first", error)) << error;
        ASSERT_TRUE(replaceFileContents(tree.path(name), "second", error)) << error;
        EXPECT_EQ(contents(tree.path(name)), "second");
        EXPECT_EQ(names(tree.root()), std::vector<std::string>{name});
        fs::remove(tree.path(name));
    }
}

TEST(FileReplacement, AReplacedFileKeepsItsOwnerGroupAndMode) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    testing::TempTree tree;
    tree.write("users.bin", "the user's");
    const uid_t user = 65534;  // nobody
    const gid_t group = 65533;
    ASSERT_EQ(::chown(tree.path("users.bin").c_str(), user, group), 0);
    ASSERT_EQ(::chmod(tree.path("users.bin").c_str(), 0640), 0);
    std::string error;
    ASSERT_TRUE(replaceFileContents(tree.path("users.bin"), "root's run", error)) << error;
    const struct stat after = statOf(tree.path("users.bin"));
    EXPECT_EQ(after.st_uid, user);
    EXPECT_EQ(after.st_gid, group);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(contents(tree.path("users.bin")), "root's run");
}

TEST(FileReplacement, WhatAKilledReplacementLeftIsRemovedAndNothingElse) {
    testing::TempTree tree;
    tree.write(".burnet-k1lled00.tmp", "left by a killed program");
    tree.write(".burnet-wr1ting0.tmp", "being renamed right now");
    tree.write(".burnet-USERS000.tmp", "not a name of ours");
    tree.write(".burnet-short.tmp", "not a name of ours");
    tree.write("linked", "two names");
    ASSERT_EQ(::link(tree.path("linked").c_str(), tree.path(".burnet-l1nked00.tmp").c_str()), 0);
    const int writer = ::open(tree.path(".burnet-wr1ting0.tmp").c_str(), O_RDONLY);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    removeStaleReplacements(tree.root().string());
    ::close(writer);
    EXPECT_EQ(names(tree.root()),
              (std::vector<std::string>{".burnet-USERS000.tmp", ".burnet-l1nked00.tmp",
                                        ".burnet-short.tmp", ".burnet-wr1ting0.tmp", "linked"}));
}

TEST(ResolvedPath, NamesTheFileTheKernelWouldOpen) {
    testing::TempTree tree;
    tree.write("real/file", "x");
    const std::string real = resolvedPath(tree.path("real/file"));
    ASSERT_EQ(::symlink("real/file", tree.path("to-file").c_str()), 0);
    ASSERT_EQ(::symlink("real", tree.path("to-folder").c_str()), 0);
    ASSERT_EQ(::symlink("real/none", tree.path("dangling").c_str()), 0);
    ASSERT_EQ(::symlink("dangling", tree.path("to-dangling").c_str()), 0);
    EXPECT_EQ(resolvedPath(tree.path("to-file")), real);
    EXPECT_EQ(resolvedPath(tree.path("to-folder/file")), real);
    EXPECT_EQ(resolvedPath(tree.path("to-folder/../real/./file")), real);
    const std::string none = resolvedPath(tree.path("real")) + "/none";
    EXPECT_EQ(resolvedPath(tree.path("dangling")), none);
    EXPECT_EQ(resolvedPath(tree.path("to-dangling")), none);
    EXPECT_EQ(resolvedPath(tree.path("to-folder/none")), none);
    EXPECT_TRUE(sameResolvedFile(tree.path("to-dangling"), tree.path("real/none")));
    EXPECT_FALSE(sameResolvedFile(tree.path("to-file"), tree.path("real/none")));
}

}  // namespace
}  // namespace burnet
