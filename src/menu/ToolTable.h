#pragma once

// The tools, each once: every dialog an item of the main view opens other than the option
// dialog. An item names its tool by a key word, its Icon or its Name; a tool that the command
// line also runs has its verb here. The windows' side of each tool (its class, whether run mode
// 1 creates it) is in the program's ItemDialogs.

#include <QString>

#include <span>

namespace ps {

struct TSettingItem;

enum class ToolKeyWord { Icon, Name };

struct ToolEntry {
    const char* dialogClass;  // the dialog's class name, e.g. "TInquiry"
    ToolKeyWord keyWord;      // which of the item's words names the tool
    const char* keyValue;     // e.g. "Ink_Inquiry"
    const char* cliVerb;      // the command line's verb, or nullptr where it has none
};

// In the order an item is matched against them.
std::span<const ToolEntry> Tools();

// The tool an item opens; nullptr for an item of the option dialog.
const ToolEntry* ToolForItem(const TSettingItem& item);

// The tool of that dialog class; nullptr for none.
const ToolEntry* ToolByDialogClass(const QString& dialogClass);

}  // namespace ps
