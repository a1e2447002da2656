// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs work on the window thread for another thread. The chip worker asks
// the window for every box, chooser and control through here and waits for
// the answer; a call made on the window thread itself runs at once.
//
// The requests travel in a queue of our own under a mutex, and Qt only wakes
// the window thread: all data that crosses threads is guarded where the
// thread checker can see it.

#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

namespace burnet {

class GuiMailbox : public QObject {
    Q_OBJECT
public:
    // The mailbox belongs to the thread that creates it: the window thread.
    explicit GuiMailbox(QObject* parent = nullptr);

    bool onWindowThread() const { return std::this_thread::get_id() == windowThread_; }

    // Runs f on the window thread and returns its result once it has run.
    template <class F>
    auto call(F&& f) -> std::invoke_result_t<F&> {
        using Result = std::invoke_result_t<F&>;
        if (onWindowThread()) {
            return f();
        }
        if constexpr (std::is_void_v<Result>) {
            wait([&] { f(); });
        } else {
            std::optional<Result> result;
            wait([&] { result.emplace(f()); });
            return std::move(*result);
        }
    }

    // Runs f on the window thread later, without waiting.
    void post(std::function<void()> f);

private:
    struct Request {
        std::function<void()> work;
        bool* done = nullptr;  // set when a caller waits for it
    };

    void wait(std::function<void()> work);
    void wake();
    Q_INVOKABLE void drain();

    std::thread::id windowThread_;
    std::mutex mutex_;
    std::condition_variable answered_;
    std::deque<Request> pending_;
};

}  // namespace burnet
