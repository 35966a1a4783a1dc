// Loading the menu model: the global settings (section GlobalSettings and the page-switch
// descriptor BaseItemME) and the menu items of every page.

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "base/TextFormat.h"
#include "menu/GlobalString.h"
#include "menu/HexText.h"
#include "menu/IniFile.h"
#include "menu/Scheme.h"

namespace ps {
namespace {

// Larger lists are cut: no real menu comes near it, and a damaged count must not exhaust memory.
constexpr std::int32_t kMaxItemsPerList = 100000;

const QString kDefaultWebAddress = QStringLiteral("https://shop.quillory.example/");

}  // namespace

// Returns the parsed file, or nullptr when the name is empty, is no regular file or cannot be
// opened. Path, modification time and size are compared first, which saves the read; failing that,
// equal bytes still save the parse. The shared pointer keeps a caller's parse alive after
// m_lastFile moves on to another file.
std::shared_ptr<const IniFile> TSchemeOptions2::OpenMenuFile(const QString& fileName) {
    if (fileName.isEmpty()) return nullptr;
    const QFileInfo info(fileName);
    if (!info.isFile()) return nullptr;
    // Start-up reads the global settings and then the items of a version-0 menu from one file.
    if (m_lastFile.ini && m_lastFile.path == info.absoluteFilePath() && m_lastFile.modified == info.lastModified() &&
        m_lastFile.size == info.size())
        return m_lastFile.ini;
    QFile file(fileName);
    // A failed open returns before m_lastFile is touched, so the previous file stays remembered.
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    const QByteArray bytes = file.readAll();
    // A version-1 driver file and the menu fetched from the printer often hold the same bytes:
    // those are parsed once.
    std::shared_ptr<const IniFile> ini = m_lastFile.ini && m_lastFile.bytes == bytes
                                             ? m_lastFile.ini
                                             : std::make_shared<const IniFile>(IniFile::FromBytes(bytes));
    // Stored even when the parse was reused, so that the next call with this path matches on path,
    // time and size alone. ini is moved from here, which is why the return reads m_lastFile.ini.
    m_lastFile = {info.absoluteFilePath(), info.lastModified(), info.size(), bytes, std::move(ini)};
    return m_lastFile.ini;
}

// When the file cannot be opened nothing is assigned: the settings keep their earlier values and
// the defaults below are not applied.
void TSchemeOptions2::LoadFromFile(const QString& fileName) {
    const std::shared_ptr<const IniFile> ini = OpenMenuFile(fileName);
    if (ini) LoadDriverSettings(ini.get());
}

void TSchemeOptions2::LoadDriverSettings(const IniFile* ini) {
    if (ini == nullptr) return;
    // Has to come before ReadIndexItem, which appends this tail to its Title and Note keys.
    m_strLangStrTail = m_messages.WithLanguageCode(QStringLiteral("."));

    const QString g = QStringLiteral("GlobalSettings");
    const auto str = [&](const char* key, const QString& def) { return ini->ReadString(g, QLatin1String(key), def); };
    const auto num = [&](const char* key, std::int32_t def) { return ini->ReadInteger(g, QLatin1String(key), def); };
    // The conversion is modulo 2^32: a -1 in the file is stored as 4294967295.
    const auto unum = [&](const char* key, std::int32_t def) { return static_cast<std::uint32_t>(num(key, def)); };
    const auto yes = [&](const char* key, bool def) { return ini->ReadBool(g, QLatin1String(key), def); };

    TTagSections& s = m_Sections;
    s.PrinterName = str("PrinterName", QStringLiteral("Quillory Printer"));
    s.MenuVersion = num("MenuVersion", 0);
    s.nSectionCount = unum("SectionCount", 0);
    s.EnterInstruction = str("EnterInstruction", QStringLiteral("1B 1D 1E 05 01 1B 1D 1F"));
    s.SaveInstruction = str("SaveInstruction", QStringLiteral("1B 1D 1E 05 02 1B 1D 1F"));
    s.InstructionTail = str("InstructionTail", QStringLiteral("1B 1D 1F"));
    s.InstructionGetValueClass = str("GetInstructionClass", QStringLiteral("1B 1D 1E 05 03"));
    s.AffirmReadDisable = yes("AffirmReadDisable", false);
    s.ReadOnLastFail = num("ReadOnLastFail", 1);
    s.TimeOutItem = num("TimeOutItem", 3000);
    s.TimeOutPage = num("TimeOutPage", 3500);
    s.WriteReadDelay = unum("WriteReadDelay", 0);
    s.ReadMenuDelay = unum("ReadMenuDelay", 1000);
    s.SleepBeforeRead = unum("SleepBeforeRead", 30);
    s.ClearBeforeReadMenu = yes("ClearBeforeReadMenu", true);
    s.MultiReadRetry = yes("MultiReadRetry", false);
    s.CleanSleeptime = unum("CleanSleeptime", 150);
    s.DeepcleanSleeptime = unum("DeepcleanSleeptime", 400);
    s.RollercleanTime = unum("RollercleanTime", 150);
    s.ChangeHeadTime = unum("ChangeHeadTime", 1200);
    s.ChangeBoxTime = unum("ChangeBoxTime", 500);
    s.DeepcleanIntervaltime = unum("DeepcleanIntervaltime", 12);
    // The default is computed at each load, so a file without this key yields the moment of
    // loading and not a fixed date.
    s.LastDeepcleantime =
        ini->ReadDateTime(g, QStringLiteral("LastDeepcleantime"), DateTimeToDays(QDateTime::currentDateTime()));
    s.NewPrinterSleeptime = unum("NewPrinterSleeptime", 200);
    s.DriverVersion = str("DriverVersion", QStringLiteral("1.0.0.1"));
    s.WebAddress = str("WebAddress", kDefaultWebAddress);
    s.SettingCommand = str("SettingCommand", QStringLiteral("A100"));
    s.PrinterType = str("PrinterType", QStringLiteral("4"));
    s.LenBM = num("LenBM", 0);
    s.LenLock = num("LenLock", 279);
    // The instruction strings above are stored as the file writes them; this one goes through
    // HexString2AnsiString first, so its readers get the converted form.
    s.ReturnPrefix = ps::HexString2AnsiString(str("ReturnPrefix", QStringLiteral("1B 1D 1E 05 03")), false);

    // Slot 100 is apart from slots 0 and 99, which LoadSettings fills, so neither load overwrites
    // the other's entries.
    ReadIndexItem(*ini, QStringLiteral("BaseItemME"), m_IndexItems[100]);
}

// Fills just these four fields of the caller's entry. Name and Icon have one key for all
// languages, while Title and Note are looked up under the key with the language tail, so
// m_strLangStrTail must be current.
void TSchemeOptions2::ReadIndexItem(const IniFile& ini, const QString& section, TSettingItem& entry) const {
    entry.Name = ini.ReadString(section, QStringLiteral("Name"), {});
    entry.Icon = ini.ReadString(section, QStringLiteral("Icon"), {});
    entry.Title = ini.ReadString(section, QStringLiteral("Title") + m_strLangStrTail, {});
    entry.Note = ini.ReadString(section, QStringLiteral("Note") + m_strLangStrTail, {});
}

void TSchemeOptions2::LoadPrinterMenu(const QString& fileName) {
    // This pointer keeps the parse alive while the next line empties m_lastFile. If opening
    // failed, m_lastFile is emptied all the same and the items of the previous menu stay.
    const std::shared_ptr<const IniFile> ini = OpenMenuFile(fileName);
    m_lastFile = {};  // the items are the last thing read from a menu file
    if (ini) LoadSettings(ini.get());
}

// Replaces the items of all six lists. A MenuRuleError from an item passes through to the caller
// and ends the load there: lists already read are new, later ones still hold their former content.
void TSchemeOptions2::LoadSettings(const IniFile* ini) {
    if (ini == nullptr) return;
    m_strLangStrTail = m_messages.WithLanguageCode(QStringLiteral("."));
    // One budget covers all six lists, and ParseItemRule draws on it through TakeRuleValues.
    // Without the reset a second load would start with what the first one left over.
    m_ruleValuesLeft = kMaxMenuRuleValues;
    // Lets each load report an exhausted budget once, however many lists are cut after it.
    m_ruleBudgetReported = false;
    ReadIndexItem(*ini, QStringLiteral("BaseItem00"), m_IndexItems[0]);
    ReadIndexItem(*ini, QStringLiteral("BaseItem99"), m_IndexItems[99]);

    // The order of these calls decides who gets rule values when the budget runs short: base items
    // are served first, SubGroup64 last.
    LoadItemList(*ini, QStringLiteral("BaseSection"), "BaseItem", false, m_BaseItems);
    LoadItemList(*ini, QStringLiteral("AdvanceSection"), "AdvanceItem", false, m_AdvanceItems);
    LoadItemList(*ini, QStringLiteral("MaintenanceSection"), "MaintenanceItem", true, m_Maintenance);
    LoadItemList(*ini, QStringLiteral("SubGroup01"), "SubGroup01Item", false, m_CustomItems);
    LoadItemList(*ini, QStringLiteral("SubGroup02"), "SubGroup02Item", false, m_CustomItems2);
    LoadItemList(*ini, QStringLiteral("SubGroup64"), "SubGroup64Item", false, m_CustomItems64);
}

// Reads ItemCount from listSection, then one section per item. An item whose section is absent
// still takes its place in the list, with the defaults given here, so positions keep matching
// section numbers.
void TSchemeOptions2::LoadItemList(const IniFile& ini, const QString& listSection, const char* itemPrefix,
                                   bool withExplain, ArrSettingItems& list) {
    std::int32_t count = ini.ReadInteger(listSection, QStringLiteral("ItemCount"), 0);
    // Cut before the resize below, so the count from the file never sets the allocation directly:
    // 250000 gives a notice and 100000 items.
    if (count > kMaxItemsPerList) {
        m_notices.append({FormatText(u"Menu section %s lists %d items; only the first %d are read.",
                                     {listSection, count, kMaxItemsPerList}),
                          QStringLiteral("Menu error")});
        count = kMaxItemsPerList;
    }
    // Cleared before the count is tested, so a missing section or a count of zero or less leaves
    // an empty list and not the items of the previous menu.
    list.clear();
    if (count <= 0) return;
    list.resize(count);

    // The language-dependent keys are the same for every item, so they are built once, outside the
    // loop.
    const QString title = QStringLiteral("Title") + m_strLangStrTail;
    const QString note = QStringLiteral("Note") + m_strLangStrTail;
    const QString explain = QStringLiteral("Explain") + m_strLangStrTail;
    const QString rule = QStringLiteral("Rule") + m_strLangStrTail;
    const QString prefix = QLatin1String(itemPrefix);
    for (std::int32_t i = 1; i <= count; ++i) {
        // item sections are numbered with at least two digits: BaseItem01 ... BaseItem99, BaseItem100
        const QString s = prefix + (i < 10 ? QStringLiteral("0") : QString()) + QString::number(i);
        // Sections count from 1 and the list from 0: BaseItem01 goes to list[0]. The list already
        // has its full size, so the reference stays valid throughout the pass.
        TSettingItem& item = list[i - 1];
        item.TaskIndex = ini.ReadInteger(s, QStringLiteral("TaskIndex"), 0);
        item.Name = ini.ReadString(s, QStringLiteral("Name"), {});
        item.Icon = ini.ReadString(s, QStringLiteral("Icon"), {});
        item.Title = ini.ReadString(s, title, {});
        item.Note = ini.ReadString(s, note, {});
        if (withExplain) item.Explain = ini.ReadString(s, explain, {});
        item.GetInstruction = ini.ReadString(s, QStringLiteral("GetInstruction"), {});
        item.SetInstruction = ini.ReadString(s, QStringLiteral("SetInstruction"), {});
        item.nParameterByte = static_cast<std::uint32_t>(ini.ReadInteger(s, QStringLiteral("ParameterCount"), 1));
        item.RuleType = ini.ReadString(s, QStringLiteral("RuleType"), {});
        item.RuleString = ini.ReadString(s, rule, {});
        item.ValueDefault = ini.ReadInteger(s, QStringLiteral("Default"), 0);
        item.iSubGroup = ini.ReadInteger(s, QStringLiteral("SubGroup"), 0);
        // The current value starts out as the default just read, so this must follow the line
        // above.
        item.ValueCurrent = item.ValueDefault;
        try {
            // Comes last because it works from RuleType and RuleString and names the item by Title
            // in its messages.
            ParseItemRule(item);
        } catch (const MenuRuleError& e) {
            // The rule parser knows only the item's title, so the section is put in front here, as
            // in "[BaseItem07] The SERIAL rule of the item ...". Items before this one are
            // complete; those after it are still as resize made them.
            throw MenuRuleError(QStringLiteral("[%1] %2").arg(s, e.Message()));
        }
    }
}

}  // namespace ps
