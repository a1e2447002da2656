// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window/GuiMailbox.h"

#include <QMetaObject>

namespace burnet {

GuiMailbox::GuiMailbox(QObject* parent)
    : QObject(parent), windowThread_(std::this_thread::get_id()) {}

void GuiMailbox::post(std::function<void()> f) {
    {
        std::lock_guard lock(mutex_);
        pending_.push_back({std::move(f), nullptr});
    }
    wake();
}

void GuiMailbox::wait(std::function<void()> work) {
    bool done = false;
    {
        std::lock_guard lock(mutex_);
        pending_.push_back({std::move(work), &done});
    }
    wake();
    std::unique_lock lock(mutex_);
    answered_.wait(lock, [&] { return done; });
}

void GuiMailbox::wake() {
    // By name, so that no functor of ours crosses threads inside Qt.
    QMetaObject::invokeMethod(this, "drain", Qt::QueuedConnection);
}

void GuiMailbox::drain() {
    for (;;) {
        Request request;
        {
            std::lock_guard lock(mutex_);
            if (pending_.empty()) {
                return;
            }
            request = std::move(pending_.front());
            pending_.pop_front();
        }
        // May open a modal box and so run a nested event loop; later
        // requests are then taken by a drain inside it.
        request.work();
        if (request.done != nullptr) {
            std::lock_guard lock(mutex_);
            *request.done = true;
            answered_.notify_all();
        }
    }
}

}  // namespace burnet
