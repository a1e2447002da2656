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

}  // namespace burnet
