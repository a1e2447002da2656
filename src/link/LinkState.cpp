// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/LinkState.h"

#include <cstdarg>
#include <cstdio>

#include "platform/UserInterface.h"

namespace burnet {

void setStatus(LinkState& s, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(s.statusText, sizeof s.statusText, format, args);
    va_end(args);
}

void showStatus(LinkState& s) {
    s.ui->showStatus(s.statusText);
}

std::string portFaultText(const std::string& fault) {
    return "Fatal error:\n\n" + fault + " !!!\n\n";
}

void failOnPortFault(LinkState& s, const std::string& fault) {
    s.ui->messageBox(portFaultText(fault), "Burnet Error", BoxStyle::Error, false);
    s.linkTimeout = 1;
    s.sessionFailed = 1;
    s.portFault = 1;
}

}  // namespace burnet
