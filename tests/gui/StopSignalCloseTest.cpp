// SPDX-License-Identifier: GPL-3.0-or-later
// A stop signal closes the desktop window as its close box does: chip work
// that runs ends first, so that the chip leaves programming mode, and the
// program's status names the signal (128 + its number).

#include <signal.h>
#include <unistd.h>

#include <QSignalSpy>
#include <chrono>
#include <thread>

#include "gui/GuiFixture.h"
#include "ui/window/StopSignalWatch.h"

namespace burnet::test {
namespace {

template <class Done>
bool runUntil(Done done) {
    for (int round = 0; round < 6000 && !done(); ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

class StopSignalCloseTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        watch = std::make_unique<StopSignalWatch>();
        watch->closeOnSignal(*window);
    }
    void TearDown() override {
        GuiTest::TearDown();
        watch.reset();
    }
    std::unique_ptr<StopSignalWatch> watch;
};

TEST_F(StopSignalCloseTest, ASignalWithoutChipWorkClosesAtOnce) {
    QSignalSpy quits(window.get(), &MainWindow::quitRequested);
    ASSERT_EQ(::kill(::getpid(), SIGHUP), 0);
    ASSERT_TRUE(runUntil([&] { return !window->isVisible(); }));
    EXPECT_EQ(quits.count(), 1);
    EXPECT_EQ(watch->exitStatus(0), 128 + SIGHUP);
}

TEST_F(StopSignalCloseTest, SigtermDuringAWriteLetsItEndAndThenCloses) {
    for (uint32_t w = 0; w < 1024; ++w) {
        state.image.putWord(codeOffset(w), (w * 5) & 0x3FFF);
    }
    QSignalSpy quits(window.get(), &MainWindow::quitRequested);
    script.answers.push_back(BoxAnswer::Ok);
    click(Control::WriteButton);
    ASSERT_TRUE(window->busy());
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    ASSERT_TRUE(runUntil([&] { return watch->signal() != 0; }));
    EXPECT_TRUE(window->closePending() || !window->busy());
    EXPECT_EQ(watch->exitStatus(0), 128 + SIGTERM);
    waitUntilIdle();
    ASSERT_TRUE(runUntil([&] { return !window->isVisible(); }));
    EXPECT_EQ(quits.count(), 1);
    // The Write was not cut off: every word is on the chip, and the chip
    // has left programming mode.
    for (uint32_t w = 0; w < 1024; ++w) {
        ASSERT_EQ(chip.programWord(w), (w * 5) & 0x3FFF) << w;
    }
    EXPECT_FALSE(state.sessionFailed);
    EXPECT_NE(chip.mclr(), sim::MclrLevel::Vpp);
}

TEST_F(StopSignalCloseTest, TheFirstSignalNamesTheStatus) {
    ASSERT_EQ(::kill(::getpid(), SIGINT), 0);
    ASSERT_EQ(::kill(::getpid(), SIGQUIT), 0);
    ASSERT_TRUE(runUntil([&] { return !window->isVisible(); }));
    EXPECT_EQ(watch->exitStatus(0), 128 + SIGINT);
}

}  // namespace
}  // namespace burnet::test
