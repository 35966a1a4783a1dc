// The tool table and those who iterate it: each tool once, found by its item's key word, with a
// window, and a command of the command line where it names a verb.

#include "app/ItemDialogs.h"
#include "app/uMain2.h"
#include "cli/Cli.h"
#include "menu/Scheme.h"
#include "menu/ToolTable.h"

#include <QSet>

#include <gtest/gtest.h>

namespace ps {
namespace {

TSettingItem ItemWith(ToolKeyWord keyWord, const QString& value) {
    TSettingItem item;
    (keyWord == ToolKeyWord::Icon ? item.Icon : item.Name) = value;
    return item;
}

TEST(ToolTable, AnItemOpensItsToolByItsKeyWordOnly) {
    QSet<QString> classes;
    for (const ToolEntry& tool : Tools()) {
        const QString value = QLatin1String(tool.keyValue);
        EXPECT_EQ(ToolForItem(ItemWith(tool.keyWord, value)), &tool) << tool.dialogClass;
        // The same word in the item's other field names no tool.
        const ToolKeyWord other = tool.keyWord == ToolKeyWord::Icon ? ToolKeyWord::Name : ToolKeyWord::Icon;
        EXPECT_EQ(ToolForItem(ItemWith(other, value)), nullptr) << tool.dialogClass;
        EXPECT_EQ(ToolByDialogClass(QString::fromLatin1(tool.dialogClass)), &tool);
        classes.insert(QLatin1String(tool.dialogClass));
    }
    EXPECT_EQ(classes.size(), static_cast<qsizetype>(Tools().size())) << "a tool is listed twice";
    EXPECT_EQ(ToolForItem(ItemWith(ToolKeyWord::Name, QStringLiteral("LineSpacing"))), nullptr);
    EXPECT_EQ(TfrmMainView2::DialogClassFor(ItemWith(ToolKeyWord::Name, QStringLiteral("LineSpacing"))),
              QStringLiteral("TfrmSetItem"));
}

TEST(ToolTable, EveryToolHasAWindowAndEveryWindowATool) {
    QSet<QString> tools;
    for (const ToolEntry& tool : Tools()) tools.insert(QLatin1String(tool.dialogClass));
    QSet<QString> windows;
    for (const ToolWindow& window : ItemWindows()) windows.insert(QLatin1String(window.dialogClass));
    windows.remove(QStringLiteral("TfrmSetItem"));  // the option dialog, for every other item
    EXPECT_EQ(windows, tools);
}

TEST(ToolTable, EveryVerbIsACommandOfTheCommandLine) {
    const QStringList commands = cli::CommandNames();
    int verbs = 0;
    for (const ToolEntry& tool : Tools()) {
        if (tool.cliVerb == nullptr) continue;
        ++verbs;
        EXPECT_TRUE(commands.contains(QLatin1String(tool.cliVerb))) << tool.cliVerb;
    }
    EXPECT_GE(verbs, 4);
}

}  // namespace
}  // namespace ps
