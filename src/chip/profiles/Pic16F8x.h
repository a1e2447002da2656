// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The PIC16C84, 16F84, 16F83 and 16F84A: the names of their seven fuse
// controls by place (the main window's LP, XT, HS, RC, PWRTE, WDTE, CP).

namespace burnet::f8x {

enum FuseName : int { LP, XT, HS, RC, PWRTE, WDTE, CP };

}  // namespace burnet::f8x
