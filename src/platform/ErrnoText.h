// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace burnet {

// The system's text for an errno value ("Permission denied"), safe to call
// from any thread.
std::string errnoText(int error);

}  // namespace burnet
