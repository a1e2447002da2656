// SPDX-License-Identifier: GPL-3.0-or-later
// How the desktop program starts: its own options taken out of the command
// line before Qt sees it, and the settings folder of --user-settings.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/DesktopArguments.h"
#include "app/SettingsFolder.h"
#include "cli/CliTestSupport.h"
#include "support/TempDir.h"

namespace burnet {
namespace {

namespace fs = std::filesystem;

struct ArgumentsCase {
    std::vector<std::string> args;  // after the program's name
    DesktopStart start;
    bool userSettings;
    std::vector<std::string> forQt;  // after the program's name
};

TEST(DesktopArguments, TakesItsOwnOptionsAndLeavesTheRestToQt) {
    const std::vector<ArgumentsCase> cases = {
        {{}, DesktopStart::Run, false, {}},
        {{"--user-settings"}, DesktopStart::Run, true, {}},
        {{"-platform", "offscreen", "--user-settings", "-style", "fusion"},
         DesktopStart::Run,
         true,
         {"-platform", "offscreen", "-style", "fusion"}},
        {{"--version"}, DesktopStart::Version, false, {}},
        {{"-platform", "xcb", "--help"}, DesktopStart::Help, false, {}},
        {{"-h"}, DesktopStart::Help, false, {}},
        {{"--unknown", "file.hex"}, DesktopStart::Run, false, {"--unknown", "file.hex"}},
    };
    for (const ArgumentsCase& c : cases) {
        std::vector<std::string> text = {"burnet"};
        text.insert(text.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& arg : text) {
            argv.push_back(arg.data());
        }
        DesktopArguments arguments;
        const std::string shown = c.args.empty() ? "(none)" : c.args.front();
        ASSERT_EQ(parseDesktopArguments(static_cast<int>(argv.size()), argv.data(), arguments),
                  c.start)
            << shown;
        if (c.start != DesktopStart::Run) {
            continue;
        }
        EXPECT_EQ(arguments.userSettings, c.userSettings) << shown;
        ASSERT_EQ(arguments.qtArguments.size(), c.forQt.size() + 2) << shown;
        EXPECT_STREQ(arguments.qtArguments.front(), "burnet");
        for (size_t i = 0; i < c.forQt.size(); ++i) {
            EXPECT_EQ(arguments.qtArguments[i + 1], c.forQt[i]) << shown;
        }
        EXPECT_EQ(arguments.qtArguments.back(), nullptr) << "argv ends in a null pointer";
    }
}

struct FolderCase {
    const char* xdgConfigHome;
    const char* home;
    const char* folder;  // empty: none can be found
};

TEST(SettingsFolder, IsTheConfigurationHomeOrTheOneInHome) {
    const std::vector<FolderCase> cases = {
        {"/x/config", "/home/ann", "/x/config/burnet"},
        {nullptr, "/home/ann", "/home/ann/.config/burnet"},
        {"", "/home/ann", "/home/ann/.config/burnet"},
        // A relative XDG_CONFIG_HOME is not to be used.
        {"config", "/home/ann", "/home/ann/.config/burnet"},
        {nullptr, nullptr, ""},
        {"", "relative", ""},
    };
    for (const FolderCase& c : cases) {
        std::string error;
        const std::string folder = userSettingsFolder(c.xdgConfigHome, c.home, error);
        const std::string shown = std::string(c.xdgConfigHome ? c.xdgConfigHome : "(unset)") +
                                  ", " + (c.home ? c.home : "(unset)");
        EXPECT_EQ(folder, c.folder) << shown;
        EXPECT_EQ(error.empty(), !folder.empty()) << shown << ": " << error;
    }
}

class EnterSettingsFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.ok());
        start_ = fs::current_path();
    }
    void TearDown() override { fs::current_path(start_); }
    test::TempDir dir_;
    fs::path start_;
};

TEST_F(EnterSettingsFolder, MakesTheMissingFoldersPrivateAndRunsInIt) {
    const std::string folder = dir_.file("config/burnet");
    std::string error;
    ASSERT_TRUE(enterSettingsFolder(folder, error)) << error;
    EXPECT_EQ(fs::current_path(), fs::path(folder));
    for (const std::string& made : {dir_.file("config"), folder}) {
        EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
    }
    // brn.ini and brn.set, by their relative names, land in it.
    test::writeBytes("brn.ini", "1111110");
    EXPECT_TRUE(fs::is_regular_file(folder + "/brn.ini"));
}

TEST_F(EnterSettingsFolder, KeepsAFolderThatIsThereAsItIs) {
    const std::string folder = dir_.file("burnet");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    test::writeBytes(folder + "/brn.ini", "kept");
    std::string error;
    ASSERT_TRUE(enterSettingsFolder(folder, error)) << error;
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                  fs::perms::others_read | fs::perms::others_exec);
    EXPECT_EQ(test::readBytes("brn.ini"), "kept");
}

TEST_F(EnterSettingsFolder, SaysWhatStandsInTheWay) {
    test::writeBytes(dir_.file("config"), "a file, not a folder");
    std::string error;
    EXPECT_FALSE(enterSettingsFolder(dir_.file("config/burnet"), error));
    EXPECT_NE(error.find(dir_.file("config")), std::string::npos) << error;
    EXPECT_EQ(fs::current_path(), start_);
}

#ifdef BURNET_DESKTOP
// Without a display the program says so in one line and ends with 1, not
// with Qt's abort.
TEST(DesktopStart, WithoutADisplaySaysSoInOneLine) {
    struct Case {
        std::vector<std::string> env;  // for env(1), before the program
        std::string line;
    };
    const Case cases[] = {
        {{"-u", "DISPLAY"},
         "burnet: no display (DISPLAY is not set): start burnet from a desktop session, or use "
         "burnet-cli\n"},
        {{"DISPLAY=:4095"},
         "burnet: the display :4095 cannot be opened: start burnet from a desktop session, or "
         "use burnet-cli\n"},
    };
    cli::test::TempDir dir;
    for (const Case& c : cases) {
        std::vector<std::string> args = {"-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM"};
        args.insert(args.end(), c.env.begin(), c.env.end());
        args.push_back(BURNET_DESKTOP);
        const cli::test::RunResult run = cli::test::runProgram("/usr/bin/env", args, dir.path());
        EXPECT_EQ(run.exit, 1) << c.line;
        EXPECT_EQ(run.err, c.line);
        EXPECT_EQ(run.out, "");
    }
}
#endif

}  // namespace
}  // namespace burnet
