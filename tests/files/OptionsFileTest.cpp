// SPDX-License-Identifier: GPL-3.0-or-later
// The options file "brn.ini" and the wiring file "brn.set": their exact
// bytes, what a short, long or missing options file gives, and that every
// failure to store them is reported rather than shown as success.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/OptionsFile.h"
#include "support/StateFixture.h"

namespace burnet {
namespace {

std::string bytesOf(const Options& o) {
    return std::string{static_cast<char>(o.autoChipErase),  static_cast<char>(o.reservedFlag),
                       static_cast<char>(o.confirmWriting), static_cast<char>(o.portIndex),
                       static_cast<char>(o.codeSelected),   static_cast<char>(o.dataSelected),
                       static_cast<char>(o.deviceIndex)};
}

class OptionsFile : public test::StateFixture {
protected:
    std::string ini() const { return dir.file(kOptionsFileName); }
    std::string set() const { return dir.file(kWiringFileName); }
};

TEST_F(OptionsFile, LoadLaysTheFileOverTheDefaults) {
    const std::string defaults("\x01\x01\x01\x01\x01\x01\x00", 7);
    std::string big(1 << 20, '\x07');
    big.replace(0, 7, std::string("\x00\x02\x00\x05\x00\x00\x02", 7));
    const struct {
        const char* name;
        bool present;
        std::string file;
        std::string options;
    } cases[] = {
        {"missing", false, "", defaults},
        {"empty", true, "", defaults},
        {"three bytes", true, std::string(3, '\0'), std::string("\x00\x00\x00\x01\x01\x01\x00", 7)},
        {"seven bytes", true, std::string("\x00\xFF\x00\x09\x00\x01\x07", 7),
         std::string("\x00\xFF\x00\x09\x00\x01\x07", 7)},
        {"a megabyte", true, big, std::string("\x00\x02\x00\x05\x00\x00\x02", 7)},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(ini());
        if (c.present) {
            test::writeBytes(ini(), c.file);
        }
        Options options{9, 9, 9, 9, 9, 9, 9};  // whatever came before is replaced
        loadOptions(options, dir.path());
        EXPECT_EQ(bytesOf(options), c.options) << c.name;
    }
    EXPECT_TRUE(ui.calls.empty());
}

TEST_F(OptionsFile, LoadOfWhatIsNoFileKeepsTheDefaults) {
    ASSERT_EQ(mkdir(ini().c_str(), 0700), 0);
    Options options{0, 0, 0, 0, 0, 0, 2};
    loadOptions(options, dir.path());
    EXPECT_EQ(bytesOf(options), bytesOf(Options{}));
    ASSERT_EQ(rmdir(ini().c_str()), 0);
    ASSERT_EQ(mkfifo(ini().c_str(), 0600), 0);  // must not block
    loadOptions(options, dir.path());
    EXPECT_EQ(bytesOf(options), bytesOf(Options{}));
}

TEST_F(OptionsFile, SaveWritesExactlySevenBytes) {
    test::writeBytes(ini(), std::string(300, '\x33'));
    s.options.autoChipErase = 0;
    s.options.confirmWriting = 0;
    s.options.portIndex = 0;
    saveOptions(s, 0, 1, 2, dir.path());
    EXPECT_EQ(test::readBytes(ini()), std::string("\x00\x01\x00\x00\x00\x01\x02", 7));
    EXPECT_EQ(ui.statuses, std::vector<std::string>{"Your settings have been saved !"});

    // What the file held in the reserved byte and an unknown port go back
    // unchanged.
    test::writeBytes(ini(), std::string("\x01\x5A\x01\x09", 4));
    loadOptions(s.options, dir.path());
    saveOptions(s, 1, 0, 0, dir.path());
    EXPECT_EQ(test::readBytes(ini()), std::string("\x01\x5A\x01\x09\x01\x00\x00", 7));
}

TEST_F(OptionsFile, NewFilesAreReadAndWriteForOwnerAndGroup) {
    const mode_t mask = umask(0);
    umask(mask);
    saveOptions(s, 1, 1, 0, dir.path());
    saveWiringSetup(s, dir.path());
    for (const auto& path : {ini(), set()}) {
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0) << path;
        EXPECT_EQ(info.st_mode & 0777, 0660u & ~mask) << path;
    }
}

TEST_F(OptionsFile, SaveWiringSetupWritesTheFiveBytesInFieldOrder) {
    s.wiring = WiringSetup{0x00, 0x04, 0x06, 0x20, 0x00};
    test::writeBytes(set(), std::string(50, 'z'));
    saveWiringSetup(s, dir.path());
    EXPECT_EQ(test::readBytes(set()), std::string("\x00\x04\x06\x20\x00", 5));
    EXPECT_EQ(ui.statuses, std::vector<std::string>{"Your setup has been saved !"});
}

// Files that open but take no bytes, and files that cannot be opened at all.
TEST_F(OptionsFile, FailuresToStoreAreReported) {
    const struct {
        const char* name;
        void (*make)(const std::string& path);
    } obstacles[] = {
        {"a link to a full disk",
         [](const std::string& path) { ASSERT_EQ(symlink("/dev/full", path.c_str()), 0); }},
        {"a folder", [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); }},
        {"a pipe nobody reads",
         [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
    };
    for (const auto& o : obstacles) {
        std::filesystem::remove_all(ini());
        std::filesystem::remove_all(set());
        o.make(ini());
        o.make(set());
        ui.statuses.clear();
        saveOptions(s, 1, 1, 1, dir.path());
        saveWiringSetup(s, dir.path());
        EXPECT_EQ(ui.statuses,
                  (std::vector<std::string>{"Error storing settings !", kSetupNotSaved}))
            << o.name;
    }
    ui.statuses.clear();
    saveOptions(s, 1, 1, 1, dir.file("no/such/folder"));
    saveWiringSetup(s, dir.path() + "/" + std::string(5000, 'f'));
    EXPECT_EQ(ui.statuses, (std::vector<std::string>{"Error storing settings !", kSetupNotSaved}));
}

}  // namespace
}  // namespace burnet
