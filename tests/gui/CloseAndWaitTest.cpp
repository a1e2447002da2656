// SPDX-License-Identifier: GPL-3.0-or-later
// A close asked for while chip work runs is carried out when the work has
// ended, so that the chip leaves programming mode and the port is let go;
// a serial programmer that has stopped answering shows what is waited for
// in the status bar, and a close during that wait ends it at once.

#include <signal.h>
#include <unistd.h>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <atomic>
#include <chrono>
#include <thread>

#include "gui/GuiFixture.h"
#include "link/SerialLink.h"
#include "link/SerialLinkState.h"
#include "link/SlowReplyNotice.h"
#include "serial/ScriptedSerial.h"
#include "ui/window/StopSignalWatch.h"

namespace burnet::test {
namespace {

constexpr char kDevice[] = "COM3 (/dev/ttyTEST)";

std::string waitingFor(const std::string& frame) {
    return std::string("waiting for the serial programmer on ") + kDevice + " to answer " + frame +
           "; it gives up 100 s after the frame went out";
}

// A wait for "6P" adds what a board that the opening of the port resets needs.
const std::string kAfterEntering = std::string("\n") + kResetByOpeningHint;

// Lets the window thread run until done() holds, for a bounded number of
// rounds of at least 10 ms (a close that never comes fails instead of
// hanging the suite).
template <class Done>
bool runUntil(Done done) {
    for (int round = 0; round < 6000 && !done(); ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

TEST_F(GuiTest, CloseDuringAReadWaitsForItsEndAndThenCloses) {
    QSignalSpy quits(window.get(), &MainWindow::quitRequested);
    ui.setSelectedDevice(0);
    click(Control::ReadButton);
    ASSERT_TRUE(window->busy());
    EXPECT_FALSE(window->close());  // the close box, Alt+F4, the window manager
    EXPECT_TRUE(window->closePending());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(quits.count(), 0);
    waitUntilIdle();
    ASSERT_TRUE(runUntil([&] { return !window->isVisible(); }));
    EXPECT_EQ(quits.count(), 1);
    // The Read ran to its end: the chip left programming mode.
    EXPECT_EQ(window->statusText(), "Reading config complete...");
    EXPECT_NE(chip.mclr(), sim::MclrLevel::Vpp);
    EXPECT_FALSE(window->workCutShort()) << "the program ends with 0";
}

// A programmer that never answers, in real time as well: each wait takes a
// little time on the window's clock and on the test's.
class SilentDevice final : public SerialDevice {
public:
    SilentDevice(VirtualClock& clock, std::atomic<uint32_t>& endedAtMs)
        : clock_(clock), endedAtMs_(endedAtMs) {}
    bool setImmediateReads() override { return true; }
    bool setLineParameters() override { return true; }
    bool write(const uint8_t*, size_t) override { return true; }
    std::optional<uint8_t> readByte() override { return std::nullopt; }
    bool waitReadable(Clock&, uint32_t startMs, uint32_t limitMs) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const uint32_t elapsed = clock_.nowMs() - startMs;
        clock_.sleepMs(std::min<uint32_t>(limitMs - std::min(elapsed, limitMs), 50));
        endedAtMs_ = clock_.nowMs() - startMs;
        return false;
    }
    bool lineGone() const override { return false; }

private:
    VirtualClock& clock_;
    std::atomic<uint32_t>& endedAtMs_;
};

class SerialWaitTest : public GuiTest {
protected:
    void SetUp() override {
        state.serial = &serial;
        GuiTest::SetUp();
        window->watchSerialLink(kDevice);
        window->menuAction(kCmdPortCom1)->trigger();
        ASSERT_EQ(state.portAddress, 1u);
        ui.setSelectedDevice(0);
        connect();
    }
    void TearDown() override {
        GuiTest::TearDown();
        state.serial = nullptr;
    }
    void connect() {
        QObject::connect(window.get(), &MainWindow::serialWaitShown, [this](bool shown) {
            shownTexts.push_back(window->statusText().toStdString());
            barVisible.push_back(window->progressBar()->isVisible());
            // The whole text can be read: it fits the status bar as shown.
            const QLabel* label = window->statusBarWidget()->findChild<QLabel*>();
            textFits.push_back(label != nullptr &&
                               label->fontMetrics()
                                       .boundingRect(QRect(0, 0, label->width(), 1000),
                                                     Qt::TextWordWrap, label->text())
                                       .height() <= label->height());
            waitShown = shown;
        });
    }

    SerialScript line{clock};
    SerialLinkState serial{scriptedSerialOpener(line)};
    std::vector<std::string> shownTexts;
    std::vector<bool> barVisible;
    std::vector<bool> textFits;
    bool waitShown = false;
};

TEST_F(SerialWaitTest, ASlowAnswerShowsTheWaitAndThenTheTextsAsTheyWere) {
    const auto answers = wellBehavedProgrammer();
    bool first = true;
    line.onFrame = [&](SerialScript& sc, const Frame& frame) {
        if (first) {
            first = false;
            sc.sendAfter(5000, "POK\n\r");
            return;
        }
        answers(sc, frame);
    };
    click(Control::ReadButton);
    waitUntilIdle();
    ASSERT_EQ(shownTexts.size(), 2u);
    EXPECT_EQ(shownTexts[0], waitingFor("6P (enter programming mode)") + kAfterEntering);
    EXPECT_FALSE(barVisible[0]) << "the progress bar covers the status text";
    EXPECT_TRUE(textFits[0]);
    // Once the answer came, the Read's own texts and its bar, as they were.
    EXPECT_EQ(shownTexts[1], "Reading data from PIC 16C84...");
    EXPECT_TRUE(barVisible[1]);
    EXPECT_EQ(script.boxTexts(), std::vector<std::string>{});
    EXPECT_EQ(window->statusText(), "Reading config complete...");
}

class StalledProgrammerTest : public SerialWaitTest {
protected:
    void SetUp() override {
        serial.opener = [this](const std::string&,
                               SerialOpenFailure&) -> std::unique_ptr<SerialDevice> {
            return std::make_unique<SilentDevice>(clock, endedAtMs);
        };
        SerialWaitTest::SetUp();
    }
    std::atomic<uint32_t> endedAtMs{0};
};

TEST_F(StalledProgrammerTest, ACloseDuringTheWaitEndsItAndThenTheWindow) {
    QSignalSpy quits(window.get(), &MainWindow::quitRequested);
    click(Control::ReadButton);
    ASSERT_TRUE(runUntil([&] { return waitShown; }));
    EXPECT_EQ(window->statusText().toStdString(),
              waitingFor("6P (enter programming mode)") + kAfterEntering);
    EXPECT_FALSE(window->close());
    waitUntilIdle();
    ASSERT_TRUE(runUntil([&] { return !window->isVisible(); }));
    EXPECT_EQ(quits.count(), 1);
    // The wait ended at once, long before its 100 s, and it was the person's
    // doing, not the programmer's.
    EXPECT_LT(endedAtMs.load(), kReplyTimeoutMs);
    EXPECT_EQ(script.boxTexts(), std::vector<std::string>{std::string(kStoppedByClose) +
                                                          "\n\nNothing had been written to the "
                                                          "chip."});
    EXPECT_EQ(window->statusText(), kStoppedByClose);
    EXPECT_TRUE(window->workCutShort()) << "the program does not end with 0";
    EXPECT_FALSE(serial.isOpen());
}

// A programmer that answers every frame until the program word given, then
// stops answering: the window is closed as soon as the wait shows.
struct StallCase {
    uint32_t stalledWord;
    const char* written;
};

class StalledWriteTest : public SerialWaitTest, public ::testing::WithParamInterface<StallCase> {
protected:
    void SetUp() override {
        SerialWaitTest::SetUp();
        window->menuAction(kCmdAutoChipErase)->trigger();  // no erase before the words
        ASSERT_EQ(state.options.autoChipErase, 0);
        QObject::connect(window.get(), &MainWindow::serialWaitShown, window.get(),
                         [this](bool shown) {
                             if (shown) {
                                 window->close();
                             }
                         });
        // Every program word is what the answers read back, so that each verifies.
        for (uint32_t w = 0; w < 1024; ++w) {
            state.image.putWord(codeOffset(w), kWord);
        }
        const auto answers = wellBehavedProgrammer(kWord);
        line.onFrame = [answers, stalled = GetParam().stalledWord, words = 0u](
                           SerialScript& sc, const Frame& frame) mutable {
            if (frame.size() >= 2 && frame[1] == 'W' && words++ == stalled) {
                return;
            }
            if (words <= stalled) {
                answers(sc, frame);
            }
        };
    }

    static constexpr uint16_t kWord = 0x2805;
};

TEST_P(StalledWriteTest, ACloseDuringTheWaitSaysHowFarTheChipWasWritten) {
    click(Control::WriteButton);
    waitUntilIdle();
    ASSERT_TRUE(runUntil([&] { return !window->isVisible(); }));
    // The box after "You are about to write new data...".
    ASSERT_EQ(script.boxes.size(), 2u);
    EXPECT_EQ(script.boxes[1].text, std::string(kStoppedByClose) + "\n\n" + GetParam().written +
                                        "\nThe chip does not hold the buffer: write it again "
                                        "before use.");
    EXPECT_EQ(window->statusText(), kStoppedByClose);
    EXPECT_TRUE(window->workCutShort());
    EXPECT_FALSE(serial.isOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Stalls, StalledWriteTest,
    ::testing::Values(StallCase{0, "Nothing of the program memory was written."},
                      StallCase{0x140,
                                "The program memory was written up to 0x013F (320 of "
                                "1024 words); the rest was not."}),
    [](const ::testing::TestParamInfo<StallCase>& info) {
        return "AtWord" + std::to_string(info.param.stalledWord);
    });

TEST_F(StalledProgrammerTest, ASigtermDuringTheWaitEndsItAndThenTheWindow) {
    StopSignalWatch stopSignals;
    stopSignals.closeOnSignal(*window);
    QSignalSpy quits(window.get(), &MainWindow::quitRequested);
    click(Control::ReadButton);
    ASSERT_TRUE(runUntil([&] { return waitShown; }));
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    waitUntilIdle();
    ASSERT_TRUE(runUntil([&] { return !window->isVisible(); }));
    EXPECT_EQ(quits.count(), 1);
    EXPECT_EQ(stopSignals.exitStatus(0), 128 + SIGTERM);
    EXPECT_LT(endedAtMs.load(), kReplyTimeoutMs);
    EXPECT_FALSE(serial.isOpen());
}

}  // namespace
}  // namespace burnet::test
