// SPDX-License-Identifier: GPL-3.0-or-later
// Work handed to the window thread from another thread.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <string>
#include <thread>

#include "ui/window/GuiMailbox.h"

namespace burnet::test {
namespace {

// Keeps the window thread's loop turning until done is set.
void pumpUntil(const std::atomic<bool>& done) {
    while (!done.load()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

TEST(GuiMailboxTest, CallsFromAnotherThreadRunOnTheWindowThreadAndWait) {
    GuiMailbox mailbox;
    const std::thread::id windowThread = std::this_thread::get_id();
    std::atomic<bool> done{false};
    std::string answer;
    std::vector<int> order;  // touched by the window thread only
    std::thread other([&] {
        EXPECT_FALSE(mailbox.onWindowThread());
        for (int i = 0; i < 50; ++i) {
            mailbox.call([&] { order.push_back(i); });
        }
        answer = mailbox.call([&] {
            return std::string(std::this_thread::get_id() == windowThread ? "window" : "other");
        });
        done = true;
    });
    pumpUntil(done);
    other.join();
    EXPECT_EQ(answer, "window");
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(order[static_cast<size_t>(i)], i);
    }
}

TEST(GuiMailboxTest, CallOnTheWindowThreadRunsAtOnce) {
    GuiMailbox mailbox;
    EXPECT_TRUE(mailbox.onWindowThread());
    EXPECT_EQ(mailbox.call([] { return 7; }), 7);
}

TEST(GuiMailboxTest, PostedWorkRunsLaterOnTheWindowThread) {
    GuiMailbox mailbox;
    bool ran = false;
    mailbox.post([&] { ran = true; });
    EXPECT_FALSE(ran);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace burnet::test
