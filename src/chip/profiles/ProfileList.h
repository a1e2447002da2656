// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The chip families served, and how many rows of the device list each fills,
// in the list's order. A new family is one more file here and one more line.

namespace burnet {

struct DeviceEntry;

inline constexpr int kPic16F8xRows = 4;    // Pic16F8x.cpp: 16C84, 16F84, 16F83, 16F84A
inline constexpr int kPic16F62xARows = 3;  // Pic16F62xA.cpp: 16F627A, 16F628A, 16F648A
inline constexpr int kProfileCount = kPic16F8xRows + kPic16F62xARows;

// Each family fills its rows into out, in device-list order.
void fillPic16F8xRows(DeviceEntry* out);
void fillPic16F62xARows(DeviceEntry* out);

// Every family in device-list order: its filler and its row count.
struct ProfileFamily {
    void (*fill)(DeviceEntry* out);
    int rows;
};
inline constexpr ProfileFamily kProfileFamilies[] = {
    {fillPic16F8xRows, kPic16F8xRows},
    {fillPic16F62xARows, kPic16F62xARows},
};

}  // namespace burnet
