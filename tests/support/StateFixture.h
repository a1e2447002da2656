// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A programmer's state with a scripted window, for the file commands. No port
// is ever opened.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "app/programmer/Programmer.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace burnet::test {

class StateFixture : public ::testing::Test {
protected:
    ScriptedUi ui;
    std::unique_ptr<Programmer> programmer =
        openProgrammer(noPortChoice(), {.ui = &ui, .time = ProgrammerTime::Virtual});
    State& s = programmer->state();
    TempDir dir;

    // Runs in the temporary folder, so that relative names such as the
    // cancelled chooser's "*.hex" can only ever land there.
    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        char* cwd = getcwd(nullptr, 0);
        ASSERT_NE(cwd, nullptr);
        previousDir_ = cwd;
        free(cwd);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
    }
    void TearDown() override {
        if (!previousDir_.empty()) {
            EXPECT_EQ(chdir(previousDir_.c_str()), 0);
        }
    }

    void fillImage(uint8_t (*valueAt)(size_t)) {
        for (size_t i = 0; i < MemoryImage::size(); ++i) {
            s.image.put(i, valueAt(i));
        }
    }

private:
    std::string previousDir_;
};

}  // namespace burnet::test
