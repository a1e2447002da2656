// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The boxes that ask before chip work that overwrites or clears a chip.

#include "chip/Questions.h"
#include "chip/State.h"
#include "platform/UserInterface.h"

namespace burnet {

// Asks the write question, if the options want it asked; true when writing may go on.
inline bool writeConfirmed(State& s) {
    if (!s.options.confirmWriting) {
        return true;
    }
    return s.ui->messageBox(kWriteQuestion, kRequestTitle, BoxStyle::OkCancelQuestion, true) ==
           BoxAnswer::Ok;
}

// Asks the erase question; true when erasing may go on.
inline bool eraseConfirmed(State& s) {
    return s.ui->messageBox(kEraseQuestion, kRequestTitle, BoxStyle::OkCancelQuestion, true) ==
           BoxAnswer::Ok;
}

}  // namespace burnet
