// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether this user may reach the hardware, for the "ports" command: the
// ppdev driver that gives printer ports to normal users, the group lp that
// owns /dev/parportN and the group dialout that owns the serial devices.
// Access is given the usual way, by the groups; nothing here widens it.

#include <string>

#include "platform/PrinterPortOpener.h"

namespace burnet::cli {

enum class GroupMembership {
    Member,          // this process has the group
    AfterNextLogin,  // the group database lists the user, the session does not yet
    NotMember,
    NoSuchGroup,
};

struct AccessFacts {
    std::string user;  // the login name, or the user id when it has none
    bool root = false;
    bool ppdevLoaded = false;
    GroupMembership lp = GroupMembership::NotMember;
    GroupMembership dialout = GroupMembership::NotMember;
};

// ppdev counts as loaded when procRoot/modules lists it or devRoot holds a
// parportN (which only ppdev makes).
bool ppdevLoaded(const PortEnvironment& env);

// The facts for the user running this process.
AccessFacts accessFactsOfThisProcess(const PortEnvironment& env);

// The "Access for USER:" lines, each missing step with its command.
std::string accessReport(const AccessFacts& facts);

}  // namespace burnet::cli
