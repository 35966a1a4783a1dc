/*
 * Describes a menu as text for a person and tells whether a file holds one at all. MenuReport and
 * MenuWarnings read a menu that is already loaded, while WhyNoMenu opens the file itself and looks
 * only for its sections. None of them changes the menu or prints anything; the texts go back to
 * the caller.
 */
#include "checker/MenuReport.h"

#include "menu/IniFile.h"
#include "menu/Scheme.h"
#include "protocol/Command.h"
#include "protocol/Mechanisms.h"

#include <QFile>

#include <QTextStream>

namespace ps {
namespace {

// The id selects the page in the menu's calls; the name appears only in the report.
struct Page {
    std::uint8_t id;
    const char* name;
};

// The report lists the pages in this order, and a page without an entry here is left out.
constexpr Page kPages[] = {{kPageBase, "base"},
                           {kPageAdvance, "advanced"},
                           {kPageMaintenance, "maintenance"},
                           {kPageSubGroup1, "sub-group 1"},
                           {kPageSubGroup2, "sub-group 2"},
                           {kPageSubGroup64, "sub-group 64"}};

// Keeps a title with line breaks on one report line: "A\r\nB" becomes "A / B".
QString OneLine(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String(" / "));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text;
}

}  // namespace

QString MenuReport(const TSchemeOptions2& menu) {
    QString out;
    QTextStream s(&out);
    const TTagSections& g = menu.GlobalInfos();
    s << "Printer: " << g.PrinterName << "   mechanism " << g.SettingCommand << "   menu version " << g.MenuVersion
      << "   driver version " << g.DriverVersion << "\n";
    s << "Commands: enter \"" << g.EnterInstruction << "\", save \"" << g.SaveInstruction << "\", read head \""
      << g.InstructionGetValueClass << "\", tail \"" << g.InstructionTail << "\", reply prefix "
      << BytesToText(g.ReturnPrefix) << "\n";
    s << "Time-out " << g.TimeOutPage << " ms, pause before read " << g.SleepBeforeRead << " ms\n";

    // The entry is made anew for each index, so no field of one can show up under the next. The
    // index prints as a number because std::uint8_t promotes to int in the stream.
    for (std::uint8_t index : {std::uint8_t{0}, std::uint8_t{99}, std::uint8_t{100}}) {
        TSettingItem entry;
        menu.GetIndexItem(index, entry);
        s << "Page switch " << index << ": " << (entry.Icon.isEmpty() ? QStringLiteral("(none)") : entry.Icon) << "  "
          << entry.Title << "\n";
    }

    for (const Page& page : kPages) {
        const std::int32_t count = menu.GetItemLength(page.id);
        s << "\n[page " << page.id << ", " << page.name << ": " << count << " items]\n";
        for (std::int32_t i = 0; i < count; ++i) {
            TSettingItem item;
            menu.GetItem(page.id, i, item);
            QString defaultTitle;
            // Looks up the title that belongs to the default value, so the line can read "default
            // 2 = Low". With an empty title the value stands alone.
            menu.GetTitleFromValue(page.id, i, defaultTitle, item.ValueDefault);
            // Items are numbered from 1 for the reader, while GetItem counts from 0.
            s << "  " << (i + 1) << ". " << item.Title << "  (" << item.Name << ", picture " << item.Icon << ")\n";
            s << "     read id " << item.GetInstruction << ", set \"" << item.SetInstruction << "\", "
              << item.nParameterByte << " byte(s), " << item.RuleType << ", default " << item.ValueDefault;
            if (!defaultTitle.isEmpty()) s << " = " << OneLine(defaultTitle);
            if (item.iSubGroup != 0) s << ", leads to sub-group " << item.iSubGroup;
            s << "\n";
            // Caps long value lists: of 45 values, 40 are listed and the line after them says "...
            // 5 more values". Titles are read at the same index as values, so RuleTitle needs an
            // entry for every value shown.
            const qsizetype shown = std::min<qsizetype>(item.RuleValues.RuleValue.size(), 40);
            for (qsizetype v = 0; v < shown; ++v)
                s << "       " << item.RuleValues.RuleValue[v] << " = " << OneLine(item.RuleValues.RuleTitle[v])
                  << "\n";
            if (shown < item.RuleValues.RuleValue.size())
                s << "       ... " << (item.RuleValues.RuleValue.size() - shown) << " more values\n";
        }
    }
    return out;
}

// Gives an empty list for a known code, otherwise one line that quotes the code.
QStringList MenuWarnings(const TSchemeOptions2& menu) {
    const QString& code = menu.GlobalInfos().SettingCommand;
    if (IsKnownMechanism(code)) return {};
    return {QStringLiteral("SettingCommand \"%1\" is not a mechanism code this program knows; its tools "
                           "treat the printer as any other mechanism")
                .arg(code)};
}

// A file that cannot be opened gives the system's reason, so a non-empty result does not always
// mean the contents are wrong.
QString WhyNoMenu(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return in.errorString();
    const IniFile ini = IniFile::FromBytes(in.readAll());
    // One of these sections is enough: a file with only [BaseSection] counts as a menu, even
    // without global settings.
    for (const char* section : {"GlobalSettings", "BaseSection", "AdvanceSection", "MaintenanceSection"})
        if (ini.SectionExists(QLatin1String(section))) return {};
    return QStringLiteral("no menu file: it has no [GlobalSettings] section and no item list");
}

}  // namespace ps
