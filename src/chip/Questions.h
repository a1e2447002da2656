// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The questions asked before chip work that overwrites or clears a chip,
// and the title of their boxes.

namespace burnet {

inline constexpr char kRequestTitle[] = "Burnet Request";
inline constexpr char kWriteQuestion[] =
    "You are about to write new data to the PIC.\n\nThis will overwrite the previous contents "
    "within the chip.\n\nAre you sure ?";
inline constexpr char kEraseQuestion[] =
    "This will delete all contents within the chip\n(Codemem, Datamem, Fuses) !\n\nAre you sure ?";

}  // namespace burnet
