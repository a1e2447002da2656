// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ErrnoText.h"

#include <system_error>

namespace burnet {

std::string errnoText(int error) {
    return std::generic_category().message(error);
}

}  // namespace burnet
