// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// burnet-cli doctor: the whole path to the programmer board checked, each
// problem on one line with its fix.

namespace burnet::cli {

class CommandContext;

int runDoctorCommand(CommandContext& c);

}  // namespace burnet::cli
