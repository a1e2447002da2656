// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A user interface for timed runs: nothing is shown, every box is answered OK
// (or Yes), PIC 16F84 is selected with both memory boxes checked, and error
// boxes are kept so that a run that failed is not reported as a time.

#include <string>
#include <vector>

#include "platform/WindowlessUi.h"

namespace burnet::bench {

class BenchUi final : public WindowlessUi {
public:
    void showStatus(const char* text) override { lastStatus = text; }
    BoxAnswer messageBox(const std::string& text, const std::string& title, BoxStyle style,
                         bool owned) override {
        if (style == BoxStyle::Error) {
            errors.push_back(text);
        }
        return WindowlessUi::messageBox(text, title, style, owned);
    }

    std::string lastStatus;
    std::vector<std::string> errors;
};

}  // namespace burnet::bench
