// SPDX-License-Identifier: GPL-3.0-or-later
// A close asked for while chip work runs is carried out when the work has
// ended, so that the chip leaves programming mode and the port is let go;
// a serial programmer that has stopped answering shows what is waited for
// in the status bar, and a close during that wait ends it at once.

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
#include "serial/ScriptedSerial.h"

namespace burnet::test {
namespace {

constexpr char kDevice[] = "COM3 (/dev/ttyTEST)";

std::string waitingFor(const std::string& frame) {
    return std::string("waiting for the serial programmer on ") + kDevice + " to answer " + frame +
           "; it gives up 100 s after the frame went out";
}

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
    EXPECT_EQ(shownTexts[0], waitingFor("6P (enter programming mode)"));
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
    EXPECT_EQ(window->statusText().toStdString(), waitingFor("6P (enter programming mode)"));
    EXPECT_FALSE(window->close());
    waitUntilIdle();
    ASSERT_TRUE(runUntil([&] { return !window->isVisible(); }));
    EXPECT_EQ(quits.count(), 1);
    // The wait ended as a time-out does, long before its 100 s.
    EXPECT_LT(endedAtMs.load(), kReplyTimeoutMs);
    ASSERT_FALSE(script.boxes.empty());
    EXPECT_NE(script.boxes[0].text.find("Timeout at com port"), std::string::npos)
        << script.boxes[0].text;
    EXPECT_EQ(window->statusText(), "Operation aborted after error !!!");
    EXPECT_FALSE(serial.isOpen());
}

}  // namespace
}  // namespace burnet::test
