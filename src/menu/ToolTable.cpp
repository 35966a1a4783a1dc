/*
 * Finds the tool for a menu item or a dialog class by walking one fixed table from the top, so the
 * first matching entry wins. The table is static, so the returned pointers and the span stay valid
 * for the whole run.
 */
#include "menu/ToolTable.h"

#include "menu/Scheme.h"

namespace ps {

namespace {

constexpr ToolEntry kTools[] = {
    {"TfrmInkSet", ToolKeyWord::Icon, "Ink_Adjust", nullptr},
    {"TInquiry", ToolKeyWord::Name, "Ink_Inquiry", "counters"},
    {"TInquiry2", ToolKeyWord::Name, "Ink_Inquiry2", nullptr},
    {"TInkDry", ToolKeyWord::Name, "Ink_Dry", "dry-time"},
    {"TNormalSet", ToolKeyWord::Name, "NormalSet", nullptr},
    {"TTime", ToolKeyWord::Name, "Ink_Timer", "clock"},
    {"TLock", ToolKeyWord::Name, "Ink_Lock", "lock"},
    {"THorizontal", ToolKeyWord::Icon, "Ink_Horizontal", nullptr},
    {"TFormFeedPrecision", ToolKeyWord::Name, "InkJet_FeedPrecision", nullptr},
    {"TBMset", ToolKeyWord::Name, "BlackMark_Set", nullptr},
};

}  // namespace

std::span<const ToolEntry> Tools() {
    return kTools;
}

const ToolEntry* ToolForItem(const TSettingItem& item) {
    for (const ToolEntry& tool : kTools) {
        // Only the word the entry asks for is compared, with regard to case: Ink_Adjust as an
        // item's Name does not select TfrmInkSet.
        const QString& word = tool.keyWord == ToolKeyWord::Icon ? item.Icon : item.Name;
        if (word == QLatin1String(tool.keyValue)) return &tool;
    }
    return nullptr;
}

const ToolEntry* ToolByDialogClass(const QString& dialogClass) {
    for (const ToolEntry& tool : kTools)
        if (dialogClass == QLatin1String(tool.dialogClass)) return &tool;
    return nullptr;
}

}  // namespace ps
