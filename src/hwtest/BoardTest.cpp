// SPDX-License-Identifier: GPL-3.0-or-later
#include "hwtest/BoardTest.h"

#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hwtest/BoardAsk.h"
#include "link/BoardLines.h"
#include "link/SerialLinkState.h"
#include "platform/Clock.h"
#include "platform/SerialDevice.h"
#include "platform/SerialDeviceMapping.h"
#include "platform/StopSignals.h"
#include "platform/UserInterface.h"

namespace burnet {

namespace {

constexpr char kTitle[] = "Burnet Test";
// The board ends a level by itself after 10 s without a frame; while a box
// is open the test sends a measurement frame this often to hold it.
constexpr auto kKeepAlive = std::chrono::seconds(2);

struct Step {
    uint8_t level;  // the payload of the static-level frame 'L'
    const char* text;
};

const Step kSteps[] = {
    {0,
     "Board test, no chip in the socket. Measure against socket pin 5 (VSS).\n\n"
     "Nothing is switched on: pins 14 (VDD), 4 (MCLR), 12 (RB6) and 13 (RB7) should read "
     "0 V."},
    {1, "VDD on: socket pin 14 should read 4.5 to 5.5 V; pin 4 (MCLR), 12 and 13 should read 0 V."},
    {2, "VPP on: socket pin 4 (MCLR) should read 12.5 to 13.5 V; pin 14 still 4.5 to 5.5 V."},
    {3,
     "Clock high: socket pin 12 (RB6) should read 4.0 to 5.0 V, pin 13 (RB7) 0 V; MCLR stays "
     "at 12.5 to 13.5 V."},
    {4,
     "Data high: socket pin 13 (RB7) should read 4.0 to 5.0 V, pin 12 (RB6) 0 V; MCLR stays "
     "at 12.5 to 13.5 V."},
    {5,
     "PGM high on RB4: socket pin 10 and the ICSP header's pin 6 should read 4.0 to 5.0 V, "
     "pin 9 (RB3) and pin 4 (MCLR) 0 V; pin 14 (VDD) 4.5 to 5.5 V."},
    {6,
     "PGM high on RB3: socket pin 9 and the ICSP header's pin 6 should read 4.0 to 5.0 V, "
     "pin 10 (RB4) and pin 4 (MCLR) 0 V."},
    {7,
     "Low-voltage entry: socket pin 10 (PGM) 4.0 to 5.0 V, then pin 4 (MCLR) at VDD less a "
     "diode's drop, and no 13 V anywhere: the board reads VPP at 9 V or less."},
    {8,
     "VPP at 9 V: socket pin 4 (MCLR) and the ICSP header's pin 1 should read 8.5 to 9.0 V; "
     "pin 10 (PGM) 0 V."},
    {9,
     "VPP at 11 V: socket pin 4 (MCLR) and the ICSP header's pin 1 should read 10.5 to 11.5 V; "
     "pin 10 (PGM) 0 V."},
    {0, "Everything off again: pins 14, 4, 12, 13, 10 and 9 should read 0 V."},
};

void box(LinkState& s, const std::string& text) {
    s.ui->messageBox(text, kTitle, BoxStyle::Error, true);
}

std::optional<std::string> ask(LinkState& s, SerialDevice& port, char letter,
                               const std::vector<uint8_t>& payload) {
    return askBoardLine(port, *s.clock, letter, payload);
}

// The thread of a KeepAlive takes no stop signal: one that comes while a box
// is open must reach the thread that waits for the user's answer.
std::thread withoutStopSignals(const std::function<void()>& run) {
    sigset_t stops;
    sigemptyset(&stops);
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        sigaddset(&stops, number);
    }
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &stops, &before);
    std::thread thread(run);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return thread;
}

// Sends the measurement frame every kKeepAlive while a box is open, so the
// level holds however long the measuring takes; its replies are read and
// passed over by the next ask.
class KeepAlive {
public:
    explicit KeepAlive(SerialDevice& port)
        : port_(port), thread_(withoutStopSignals([this] { run(); })) {}
    ~KeepAlive() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        const std::vector<uint8_t> frame = checkedFrame('M', {}, 0);
        while (!wake_.wait_for(lock, kKeepAlive, [this] { return stop_; })) {
            [[maybe_unused]] const bool sent = port_.write(frame.data(), frame.size());
        }
    }

    SerialDevice& port_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace

bool BoardTest(LinkState& s) {
    if (!s.serial || !s.serial->opener) {
        box(s, "Fatal error:\n\nCould not open com port !!!\n\n");
        return false;
    }
    SerialOpenFailure failure;
    std::unique_ptr<SerialDevice> port = s.serial->opener(kProgrammerSerialPort, failure);
    if (!port || !port->setImmediateReads() || !port->setLineParameters()) {
        box(s, "Fatal error:\n\nCould not open com port !!!\n\n");
        return false;
    }
    while (port->readByte()) {
    }
    const std::optional<std::string> who = ask(s, *port, kBoardIdentify, {});
    if (!who || who->rfind("#Iburnet-board ", 0) != 0) {
        box(s,
            "The programmer on the serial port does not say it is the Burnet programmer "
            "board (or its firmware is older than the board test's frames): the board test "
            "needs the board's own firmware (burnet-cli board flash).\n\n");
        return false;
    }
    for (const Step& step : kSteps) {
        const std::optional<std::string> reply = ask(s, *port, 'L', {step.level});
        if (!reply) {
            box(s, "Fatal error:\n\nTimeout at com port !!!\n\n");
            return false;
        }
        if (reply->size() >= 3 && (*reply)[2] == '?') {
            // A level refused: the board says why (VPP out of range, say).
            box(s, "The board test stops here: " + reply->substr(3) + ".\n\n");
            [[maybe_unused]] const auto off = ask(s, *port, 'L', {0});
            return false;
        }
        const size_t readings = reply->find("VPP ");
        const std::string measured =
            readings == std::string::npos ? *reply : reply->substr(readings);
        {
            KeepAlive holding(*port);
            box(s, std::string(step.text) + "\n\nThe board measures " + measured + ".\n\n");
        }
        // Asked to stop while the box was open: the board's lines go off
        // before the program ends.
        if (stopSignal() != 0) {
            [[maybe_unused]] const auto off = ask(s, *port, 'L', {0});
            return false;
        }
    }
    return true;
}

}  // namespace burnet
