#pragma once

// The group item dialog's combined command: the enter command, the set command of every item
// of the sub-group that has a chosen entry, and the save command, written in one go. The set
// commands are encoded as the single-item set encodes them. Everything here is pure: no I/O.

#include "menu/GlobalString.h"
#include "menu/Scheme.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace ps::groupitem {

// One item of the sub-group and the entry of its value list chosen for it (-1: none).
struct Choice {
    TSettingItem item;
    int entry = -1;
};

// The value of the chosen entry; none when nothing (or an entry the item's values lack) is chosen.
std::optional<std::int32_t> ChosenValue(const Choice& choice);

// The item's set instruction (trimmed) with the value bytes of a one- or two-byte item, the
// tail and a blank; empty when nothing is chosen. A flag item's value is not sent (the group's
// lists choose one entry, not a flag set).
QString ItemPiece(const TTagSections& globals, const Choice& choice);

// Enter + " " + the pieces of the items in order + save.
QString GroupCommand(const TTagSections& globals, const QList<Choice>& choices);

// The refusal of the first chosen value its item's width cannot carry; empty when all fit.
QString FirstWidthRefusal(const TGlobalString& messages, const QList<Choice>& choices);

}  // namespace ps::groupitem
