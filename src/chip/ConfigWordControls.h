// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fuse controls of the main window over the UserInterface port: bringing
// them in line with the configuration word, and what a click on one does.

#include "chip/MemoryImage.h"
#include "chip/State.h"
#include "platform/UserInterface.h"

namespace burnet {

// Normalises the configuration word for the device selected now and sets the
// controls from it in the order its profile gives (on the classic chips CP,
// PWRTE, WDTE, then LP, XT, HS, RC).
void syncConfigWord(MemoryImage& image, UserInterface& ui);
inline void syncConfigWord(State& s) {
    syncConfigWord(s.image, *s.ui);
}

// A click on a fuse control, after the control has taken its new state: a
// radio button is marked and the other three cleared, the word changed by the
// control's rule, then synced. Repainting an open hex view is the caller's.
void fuseClicked(MemoryImage& image, UserInterface& ui, FuseControl control);
inline void fuseClicked(State& s, FuseControl control) {
    fuseClicked(s.image, *s.ui, control);
}

}  // namespace burnet
