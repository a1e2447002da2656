// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A pseudo-terminal between burnet-cli and a served programmer (the firmware
// rig, burnet-serial-sim) that does one thing wrong on the line at a chosen
// place: flips bits of a byte, drops it, sends it twice, holds it (and all
// after it) for a while, or hands the line over to another programmer at a
// chosen entry ("6P"). The host's rate is carried over to the programmer's
// side before each of the host's bytes, as a cable would.

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "sim/serial/PtyEnds.h"

namespace burnet::cli::test {

struct LineFault {
    enum class Kind { None, Flip, Drop, Double, Stall, Swap };
    enum class Way { ToBoard, ToHost };
    Kind kind = Kind::None;
    Way way = Way::ToHost;
    // The byte's place in its direction's stream, from 0; for Swap, the
    // host's "6P" (from 1) from which the other programmer answers.
    uint64_t at = 0;
    uint8_t mask = 0x04;   // Flip
    uint32_t stallMs = 0;  // Stall
};

class FaultProxy {
public:
    FaultProxy(const std::string& programmerPath, LineFault fault,
               const std::string& otherPath = std::string())
        : fault_(fault) {
        std::string error;
        if (!host_.open(error)) {
            return;
        }
        termios raw{};
        ::tcgetattr(host_.master(), &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(host_.master(), TCSANOW, &raw);
        sides_[0] = openProgrammer(programmerPath);
        sides_[1] = otherPath.empty() ? -1 : openProgrammer(otherPath);
        if (sides_[0] < 0) {
            return;
        }
        thread_ = std::thread([this] { run(); });
    }
    ~FaultProxy() {
        stopping_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        for (int fd : sides_) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    // Where the host opens the line; empty when the proxy could not start.
    std::string hostPath() const { return thread_.joinable() ? host_.slavePath() : std::string(); }
    // Whether the line got as far as the fault's place.
    bool faultMade() const { return made_; }

private:
    static int openProgrammer(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            return -1;
        }
        termios t{};
        ::tcgetattr(fd, &t);
        ::cfmakeraw(&t);
        ::cfsetispeed(&t, B19200);
        ::cfsetospeed(&t, B19200);
        ::tcsetattr(fd, TCSANOW, &t);
        return fd;
    }

    // One direction's stream: the bytes held back and what has passed.
    struct Stream {
        std::vector<uint8_t> held;
        uint64_t count = 0;  // bytes taken from the sender so far
        std::chrono::steady_clock::time_point releaseAt{};
    };

    // The host's rate onto the programmer's side.
    void carryRate(int side) {
        termios from{};
        termios to{};
        if (::tcgetattr(host_.master(), &from) != 0 || ::tcgetattr(side, &to) != 0) {
            return;
        }
        const speed_t speed = cfgetospeed(&from);
        if (cfgetospeed(&to) != speed) {
            ::cfsetispeed(&to, speed);
            ::cfsetospeed(&to, speed);
            ::tcsetattr(side, TCSANOW, &to);
        }
    }

    // Takes n bytes of one direction, the fault applied where it falls.
    void take(Stream& st, LineFault::Way way, const uint8_t* bytes, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            const uint64_t place = st.count++;
            uint8_t byte = bytes[i];
            if (way == LineFault::Way::ToBoard) {
                sixPs_ += previousToBoard_ == '6' && byte == 'P';
                previousToBoard_ = byte;
                if (fault_.kind == LineFault::Kind::Swap && sides_[1] >= 0 && sixPs_ >= fault_.at &&
                    active_ == 0 && byte == 'P') {
                    // The other programmer takes the line from this entry on,
                    // its '6' included.
                    active_ = 1;
                    made_ = true;
                    if (st.held.empty()) {
                        st.held.push_back('6');
                    }
                }
            }
            if (fault_.kind == LineFault::Kind::Swap || fault_.way != way || place != fault_.at) {
                st.held.push_back(byte);
                continue;
            }
            made_ = true;
            switch (fault_.kind) {
                case LineFault::Kind::Flip: st.held.push_back(byte ^ fault_.mask); break;
                case LineFault::Kind::Drop: break;
                case LineFault::Kind::Double:
                    st.held.push_back(byte);
                    st.held.push_back(byte);
                    break;
                case LineFault::Kind::Stall:
                    st.releaseAt = std::chrono::steady_clock::now() +
                                   std::chrono::milliseconds(fault_.stallMs);
                    st.held.push_back(byte);
                    break;
                default: st.held.push_back(byte); break;
            }
        }
    }

    static void pass(Stream& st, int fd) {
        if (st.held.empty() || std::chrono::steady_clock::now() < st.releaseAt) {
            return;
        }
        const ssize_t n = ::write(fd, st.held.data(), st.held.size());
        if (n > 0) {
            st.held.erase(st.held.begin(), st.held.begin() + n);
        }
    }

    void run() {
        uint8_t buffer[512];
        while (!stopping_) {
            const int side = sides_[active_];
            pollfd p[3] = {{host_.master(), POLLIN, 0}, {sides_[0], POLLIN, 0}, {-1, POLLIN, 0}};
            if (sides_[1] >= 0) {
                p[2].fd = sides_[1];
            }
            ::poll(p, 3, 2);
            carryRate(side);
            ssize_t n = ::read(host_.master(), buffer, sizeof buffer);
            if (n > 0) {
                take(toBoard_, LineFault::Way::ToBoard, buffer, static_cast<size_t>(n));
            }
            for (int k = 0; k < 2; ++k) {
                if (sides_[k] < 0) {
                    continue;
                }
                n = ::read(sides_[k], buffer, sizeof buffer);
                // What the programmer not on the line says goes nowhere.
                if (n > 0 && k == active_) {
                    take(toHost_, LineFault::Way::ToHost, buffer, static_cast<size_t>(n));
                }
            }
            carryRate(sides_[active_]);
            pass(toBoard_, sides_[active_]);
            pass(toHost_, host_.master());
        }
    }

    LineFault fault_;
    sim::PtyEnds host_;
    int sides_[2] = {-1, -1};
    std::atomic<int> active_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> made_{false};
    Stream toBoard_;
    Stream toHost_;
    uint64_t sixPs_ = 0;
    uint8_t previousToBoard_ = 0;
    std::thread thread_;
};

}  // namespace burnet::cli::test
