// SPDX-License-Identifier: GPL-3.0-or-later
// Chip work on the worker thread: a Read on the emulated chip while the
// window keeps handling events, the controls and menu are closed to other
// commands, Quit and the close box are refused, and an open hex view's
// clear and fill keys do nothing.

#include <QComboBox>
#include <QMenuBar>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <set>

#include <sys/stat.h>

#include "chip/ConfigWordRules.h"
#include "chip/profiles/Pic16F8x.h"
#include "gui/GuiFixture.h"
#include "sim/ChipFile.h"
#include "sim/SimPort.h"

namespace burnet::test {
namespace {

// Counts the paints of a widget made while a chip operation is under way
// (the progress bar shows), not the repaint at the end of the Read.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(const MainWindow* window) : window_(window) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && window_->busy() &&
            window_->progressBar()->isVisible()) {
            ++whileBusy;
        }
        return false;
    }
    int whileBusy = 0;

private:
    const MainWindow* window_;
};

class ChipWorkTest : public GuiTest {
protected:
    void SetUp() override {
        for (uint32_t w = 0; w < 1024; ++w) {
            chip.setProgramWord(w, static_cast<uint16_t>((w * 7 + 0x100) & 0x3FFF));
        }
        for (uint32_t c = 0; c < kDataCells; ++c) {
            chip.setDataCell(c, static_cast<uint8_t>(c + 0x40));
        }
        chip.setConfigWord(0x2007, 0x3FF5);  // XT, watchdog, no power-up timer, not protected
        GuiTest::SetUp();
    }

    // What the window thread saw while the worker ran.
    struct DuringWork {
        int eventsHandled = 0;
        bool controlsOpen = false;
        bool menuOpen = false;
        int quitsSignalled = 0;
        bool viewVisible = false;
        std::set<int> progressValues;
    };

    DuringWork watchWhileBusy(QSignalSpy& quits) {
        DuringWork seen;
        bool triedQuit = false;
        QTimer ticker;
        // Every value the bar is given while the work runs, not only those a
        // tick happens to see: on a loaded machine the worker may set several
        // between two ticks. The ticker is the connection's context, so it
        // ends with this watch.
        QObject::connect(window->progressBar(), &QProgressBar::valueChanged, &ticker,
                         [&](int value) {
                             if (window->busy()) {
                                 seen.progressValues.insert(value);
                             }
                         });
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (!window->busy()) {
                return;
            }
            ++seen.eventsHandled;
            seen.controlsOpen |= window->control(Control::ReadButton)->isEnabled() ||
                                 window->deviceList()->isEnabled() ||
                                 window->fuseButton(f8x::LP)->isEnabled();
            seen.menuOpen |= window->menuBar()->isEnabled();
            if (!triedQuit) {
                triedQuit = true;
                // Quit is a command and is not taken; a close is put off
                // until the work has ended (its own suite).
                window->menuAction(kCmdQuit)->trigger();
                window->chooseCommand(kCmdQuit);
                seen.quitsSignalled = quits.count();
                if (window->hexView() != nullptr) {
                    QTest::keyClicks(window->hexView(), "F");
                    QTest::keyClicks(window->hexView(), "C");
                }
            }
        });
        ticker.start();
        waitUntilIdle();
        return seen;
    }

    void expectImageReadFromChip() {
        for (uint32_t w = 0; w < 1024; ++w) {
            ASSERT_EQ(state.image.word(codeOffset(w)), (w * 7 + 0x100) & 0x3FFF) << w;
        }
        for (uint32_t c = 0; c < kDataCells; ++c) {
            ASSERT_EQ(state.image.at(dataOffset(c)), c + 0x40) << c;
        }
        EXPECT_EQ(readConfigWord(state.image).value(), 0x3FF5);
    }
};

TEST_F(ChipWorkTest, ReadRunsWhileTheWindowStaysLiveAndClosedToCommands) {
    QSignalSpy quits(window.get(), &MainWindow::quitRequested);
    QSignalSpy busy(window.get(), &MainWindow::busyChanged);
    click(Control::ReadButton);
    EXPECT_TRUE(window->busy());
    const DuringWork seen = watchWhileBusy(quits);

    EXPECT_EQ(window->statusText(), "Reading config complete...");
    expectImageReadFromChip();
    EXPECT_TRUE(window->fuseChecked(f8x::XT));
    EXPECT_TRUE(window->fuseChecked(f8x::WDTE));
    EXPECT_FALSE(window->fuseChecked(f8x::PWRTE));
    EXPECT_FALSE(window->fuseChecked(f8x::CP));

    EXPECT_GT(seen.eventsHandled, 0);
    EXPECT_FALSE(seen.controlsOpen);
    EXPECT_FALSE(seen.menuOpen);
    EXPECT_GE(seen.progressValues.size(), 2u) << "the progress bar moved";
    EXPECT_EQ(seen.quitsSignalled, 0);
    ASSERT_EQ(busy.count(), 2);

    // Everything is open again, Verify and Save stay disabled, and Quit works.
    EXPECT_TRUE(window->control(Control::ReadButton)->isEnabled());
    EXPECT_FALSE(window->control(Control::VerifyButton)->isEnabled());
    EXPECT_FALSE(window->control(Control::SaveButton)->isEnabled());
    EXPECT_TRUE(window->menuBar()->isEnabled());
    EXPECT_FALSE(window->progressBar()->isVisible());
    window->menuAction(kCmdQuit)->trigger();
    EXPECT_EQ(quits.count(), 1);
}

TEST_F(ChipWorkTest, ReadWithTheHexViewOpenFillsAndShowsTheImage) {
    click(Control::HexViewButton);
    ASSERT_NE(window->hexView(), nullptr);
    const QImage before = window->hexView()->grab().toImage();
    PaintCounter paints(window.get());
    window->hexView()->canvas()->installEventFilter(&paints);
    QSignalSpy quits(window.get(), &MainWindow::quitRequested);
    window->menuAction(kCmdRead)->trigger();
    watchWhileBusy(quits);
    EXPECT_GT(paints.whileBusy, 0) << "the view painted during the Read";

    // "F" and "C" pressed during the Read changed nothing.
    expectImageReadFromChip();
    EXPECT_NE(window->hexView()->grab().toImage(), before);
    EXPECT_EQ(window->statusText(), "Reading config complete...");
}

TEST_F(ChipWorkTest, WriteAsksFirstAndProgramsTheChipFromTheWorker) {
    for (uint32_t w = 0; w < 1024; ++w) {
        state.image.putWord(codeOffset(w), (w * 3) & 0x3FFF);
    }
    script.answers.push_back(BoxAnswer::Ok);
    click(Control::WriteButton);
    waitUntilIdle();
    ASSERT_FALSE(script.boxes.empty());
    EXPECT_EQ(script.boxes[0].title, "Burnet Request");
    EXPECT_TRUE(script.boxes[0].owned);
    for (std::thread::id shown : dialogs.shownOn) {
        EXPECT_EQ(shown, std::this_thread::get_id());
    }
    for (uint32_t w = 0; w < 1024; ++w) {
        ASSERT_EQ(chip.programWord(w), (w * 3) & 0x3FFF) << w;
    }
    EXPECT_FALSE(state.sessionFailed);
}

TEST_F(ChipWorkTest, AWriteTheEmulatedChipsFileCannotKeepEndsInAnErrorBox) {
    TempDir folder;
    ASSERT_TRUE(folder.ok());
    const std::string file = folder.file("chip.sim");
    const std::string bytes = sim::encodeChipFile(sim::EmulatedChip(sim::ChipKind::PIC16C84));
    writeBytes(file, bytes);
    PortOpenFailure failure;
    std::unique_ptr<PortIo> kept =
        sim::openSimPort(sim::SimMapping{file, sim::ChipKind::PIC16C84}, clock, failure);
    ASSERT_NE(kept, nullptr) << failure.reason;
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    PortBank keptPorts([&](uint32_t, PortOpenFailure&) -> std::unique_ptr<PortIo> {
        return std::make_unique<BorrowedPort>(*kept);
    });
    state.ports = &keptPorts;
    for (uint32_t w = 0; w < 1024; ++w) {
        state.image.putWord(codeOffset(w), (w * 3) & 0x3FFF);
    }
    script.answers.push_back(BoxAnswer::Ok);
    click(Control::WriteButton);
    waitUntilIdle();
    state.ports = &ports;

    const std::string box = "Fatal error:\n\nThe emulated chip's memory was not saved:\n" + file +
                            " is read-only; it was not replaced !!!\n\n";
    ASSERT_GE(script.boxes.size(), 2u);
    EXPECT_EQ(script.boxes[1].text, box);
    EXPECT_EQ(script.boxes[1].title, "Burnet Error");
    EXPECT_EQ(script.boxes[1].style, BoxStyle::Error);
    EXPECT_EQ(window->statusText(), "Operation aborted after error !!!");
    EXPECT_TRUE(state.sessionFailed);
    EXPECT_EQ(readBytes(file), bytes);
}

}  // namespace
}  // namespace burnet::test
