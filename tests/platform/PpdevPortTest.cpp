// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PpdevPort.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "TempTree.h"
#include "platform/ErrnoText.h"

namespace burnet {
namespace {

// Whether any descriptor of this process still refers to path.
bool anyDescriptorRefersTo(const std::filesystem::path& path) {
    const std::filesystem::path target = std::filesystem::canonical(path);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code linkError;
        const std::filesystem::path link = std::filesystem::read_symlink(entry.path(), linkError);
        if (!linkError && link == target) {
            return true;
        }
    }
    return false;
}

struct OpenFailureCase {
    const char* name;
    std::function<std::string(const testing::TempTree&)> makeDevice;  // gives the path to open
    int error;                                                        // the reason's errno
    const char* hint;                                                 // a piece of the hint
};

const OpenFailureCase kOpenFailures[] = {
    {"missing device", [](const testing::TempTree& t) { return t.path("parport0"); }, ENOENT,
     "sudo modprobe ppdev"},
    {"regular file",
     [](const testing::TempTree& t) {
         t.write("parport0", "not a port");
         return t.path("parport0");
     },
     ENOTTY, "is not a parallel-port device"},
    {"character device of another kind", [](const testing::TempTree&) { return "/dev/null"; },
     ENOTTY, "is not a parallel-port device"},
    {"folder",
     [](const testing::TempTree& t) {
         t.makeFolder("parport0");
         return t.path("parport0");
     },
     EISDIR, ""},
};

void PrintTo(const OpenFailureCase& c, std::ostream* os) {
    *os << c.name;
}

class PpdevOpenFailure : public ::testing::TestWithParam<OpenFailureCase> {};

TEST_P(PpdevOpenFailure, NamesTheDeviceTheReasonAndAHint) {
    const OpenFailureCase& c = GetParam();
    testing::TempTree tree;
    const std::string path = c.makeDevice(tree);
    PortOpenFailure failure;
    EXPECT_EQ(PpdevPort::open(path, failure), nullptr);
    EXPECT_EQ(failure.device, path);
    EXPECT_EQ(failure.reason, errnoText(c.error));
    EXPECT_NE(failure.hint.find(c.hint), std::string::npos) << failure.hint;
    if (path.starts_with(tree.root().string()) && std::filesystem::exists(path)) {
        EXPECT_FALSE(anyDescriptorRefersTo(path)) << "the device was left open";
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, PpdevOpenFailure, ::testing::ValuesIn(kOpenFailures),
                         [](const ::testing::TestParamInfo<OpenFailureCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 ch = ch == ' ' ? '_' : ch;
                             }
                             return name;
                         });

TEST(PpdevOpenFailureHint, NoPermissionPointsToTheLpGroup) {
    testing::TempTree tree;
    tree.write("parport0", "");
    const std::string path = tree.path("parport0");
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    if (access(path.c_str(), R_OK | W_OK) == 0) {
        GTEST_SKIP() << "this user may open any file, so the permission check cannot fail";
    }
    PortOpenFailure failure;
    EXPECT_EQ(PpdevPort::open(path, failure), nullptr);
    EXPECT_EQ(failure.reason, errnoText(EACCES));
    EXPECT_NE(failure.hint.find("group lp"), std::string::npos) << failure.hint;
}

}  // namespace
}  // namespace burnet
