// SPDX-License-Identifier: GPL-3.0-or-later
// What "ports" says about this user's access to the hardware: the ppdev
// driver, found in a /proc and /dev of the test's own, and the groups lp and
// dialout, each missing step with its command.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/cli/AccessCheck.h"
#include "cli/CliTestSupport.h"

namespace burnet::cli {
namespace {

using test::runCliProgram;
using test::RunResult;
using test::TempDir;
using test::writeBytes;
using M = GroupMembership;

struct ReportCase {
    AccessFacts facts;
    std::string report;
};

TEST(AccessReport, SaysForEachStepWhetherItIsDoneAndHowToDoIt) {
    const std::string notLoaded =
        "  ppdev (the printer-port driver): not loaded: sudo modprobe ppdev (and, for every "
        "boot, echo ppdev | sudo tee /etc/modules-load.d/ppdev.conf)\n";
    const std::vector<ReportCase> cases = {
        {{"ann", false, true, M::Member, M::Member},
         "Access for ann:\n"
         "  ppdev (the printer-port driver): loaded\n"
         "  group lp (printer ports): a member\n"
         "  group dialout (serial adapters): a member\n"},
        {{"ann", false, false, M::NotMember, M::AfterNextLogin},
         "Access for ann:\n" + notLoaded +
             "  group lp (printer ports): not a member: sudo adduser ann lp, then log out and in "
             "again\n"
             "  group dialout (serial adapters): a member from the next login on: log out and in "
             "again\n"},
        {{"bob", false, true, M::NoSuchGroup, M::NotMember},
         "Access for bob:\n"
         "  ppdev (the printer-port driver): loaded\n"
         "  group lp (printer ports): this system has no such group\n"
         "  group dialout (serial adapters): not a member: sudo adduser bob dialout, then log "
         "out and in again\n"},
        // Root opens every device, but the driver is still needed.
        {{"root", true, false, M::NotMember, M::NotMember},
         "Access for root:\n" + notLoaded +
             "  group lp (printer ports): not needed as root\n"
             "  group dialout (serial adapters): not needed as root\n"},
    };
    for (const ReportCase& c : cases) {
        EXPECT_EQ(accessReport(c.facts), c.report);
    }
}

struct DriverCase {
    const char* what;
    const char* modules;                // /proc/modules; nullptr: no such file
    std::vector<const char*> devFiles;  // in /dev
    bool loaded;
};

TEST(AccessReport, FindsThePrinterPortDriverInTheModulesOrByItsDevices) {
    const std::vector<DriverCase> cases = {
        {"listed", "lp 20480 0 - Live 0x0\nppdev 24576 0 - Live 0x0\n", {}, true},
        {"other modules only", "parport_pc 49152 0 - Live 0x0\nppdevx 1 0 - Live 0x0\n", {}, false},
        {"built in: its devices are there", "", {"parport0"}, true},
        {"no /proc/modules, no devices", nullptr, {"ttyS0", "parport"}, false},
    };
    for (const DriverCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir root;
        ASSERT_TRUE(root.ok());
        std::filesystem::create_directories(root.file("proc"));
        std::filesystem::create_directories(root.file("dev"));
        if (c.modules) {
            writeBytes(root.file("proc/modules"), c.modules);
        }
        for (const char* file : c.devFiles) {
            writeBytes(root.file("dev/") + file, "");
        }
        PortEnvironment env;
        env.procRoot = root.file("proc");
        env.devRoot = root.file("dev");
        EXPECT_EQ(ppdevLoaded(env), c.loaded);
    }
}

// The tool's ports list ends with the access of the user who runs it.
TEST(AccessReport, EndsThePortsList) {
    TempDir dir;
    const RunResult run = runCliProgram({"ports"}, dir.path());
    EXPECT_EQ(run.exit, 0);
    const std::string access = accessReport(accessFactsOfThisProcess(systemPortEnvironment()));
    ASSERT_GE(run.out.size(), access.size());
    EXPECT_EQ(run.out.substr(run.out.size() - access.size()), access) << run.out;
}

// The real facts of whoever runs the tests: a name, and root exactly when
// the effective user id is 0.
TEST(AccessReport, FactsOfThisProcessNameItsUser) {
    const AccessFacts f = accessFactsOfThisProcess(PortEnvironment{});
    EXPECT_FALSE(f.user.empty());
    EXPECT_EQ(f.root, geteuid() == 0);
}

}  // namespace
}  // namespace burnet::cli
