// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A user interface on standard output for the demonstration: status texts as
// lines, message boxes as lines answered with OK, PIC 16F84 with both boxes.

#include <cstdio>

#include "platform/WindowlessUi.h"

namespace burnet {

class DemoUi final : public WindowlessUi {
public:
    void showStatus(const char* text) override { std::printf("status: %s\n", text); }
    BoxAnswer messageBox(const std::string& text, const std::string& title, BoxStyle,
                         bool) override {
        std::printf("%s: %s\n", title.c_str(), text.c_str());
        return BoxAnswer::Ok;
    }
};

}  // namespace burnet
