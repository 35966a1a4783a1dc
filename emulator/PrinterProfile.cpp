/*
 * Offers each built-in item to the profile's item table, ignoring whether Add took it.
 */
#include "emulator/PrinterProfile.h"

namespace ps::emu {

void PrinterProfile::AddBuiltInItems() {
    for (const ItemDefinition& item : ItemTable::BuiltInItems()) items.Add(item);
}

}  // namespace ps::emu
