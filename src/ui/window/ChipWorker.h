// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one thread that does chip work (sessions, erase, the hardware aids), so
// that the windows stay live while a chip operation takes its seconds. Jobs
// run one after the other in the order given.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace burnet {

class ChipWorker {
public:
    ChipWorker();
    // Finishes the jobs already given, then ends the thread.
    ~ChipWorker();

    ChipWorker(const ChipWorker&) = delete;
    ChipWorker& operator=(const ChipWorker&) = delete;

    void run(std::function<void()> job);

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace burnet
