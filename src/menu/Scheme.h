#pragma once

// The menu model: the driver's global settings, the menu items in their pages, each item's
// parsed value list, and the page-switch descriptors. One instance serves the whole program;
// it is filled by the global settings loader (LoadFromFile) and the menu loader
// (LoadPrinterMenu) and afterwards only item current values and AffirmReadDisable change.

#include <QByteArray>
#include <QList>
#include <QString>

#include <QDateTime>

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>

namespace ps {

class IniFile;
struct TGlobalString;

// Page ids that name an item list.
inline constexpr std::uint8_t kPageAdvance = 0;
inline constexpr std::uint8_t kPageOptionDialog = 1;
inline constexpr std::uint8_t kPageMaintenance = 99;
inline constexpr std::uint8_t kPageBase = 100;
inline constexpr std::uint8_t kPageExport = 101;
inline constexpr std::uint8_t kPageSubGroup1 = 128;
inline constexpr std::uint8_t kPageSubGroup2 = 129;
inline constexpr std::uint8_t kPageSubGroup64 = 191;

// The current value that marks an item for which the last page read gave no value.
inline constexpr std::int32_t kNoValue = INT32_MIN;

struct TTagItemRuleValues {
    QList<std::int32_t> RuleValue;
    QList<QString> RuleTitle;
};

struct TSettingItem {
    std::int32_t TaskIndex = 0;
    QString Name;
    QString GetInstruction;
    QString SetInstruction;
    QString Icon;
    std::uint32_t nParameterByte = 0;
    QString RuleType;
    QString RuleString;
    QString Title;
    QString Note;
    QString Explain;
    std::int32_t ValueDefault = 0;
    std::int32_t ValueCurrent = 0;
    std::uint32_t nRuleValueCount = 0;
    TTagItemRuleValues RuleValues;
    std::int32_t iSubGroup = 0;
};

using ArrSettingItems = QList<TSettingItem>;

// A flag item (three value bytes) holds a set of flags: entry i of its value list is the bit
// 1 << (23 - i), so at most kMaxFlags entries have a flag.
inline constexpr int kMaxFlags = 24;
inline bool IsFlagItem(const TSettingItem& item) {
    return item.nParameterByte == 3;
}
inline std::int32_t FlagOfEntry(qsizetype entry) {
    return entry >= 0 && entry < kMaxFlags ? 1 << (23 - entry) : 0;
}
// The flags of every entry of a flag item's list.
inline std::int32_t FlagMask(const TSettingItem& item) {
    std::int32_t mask = 0;
    for (qsizetype i = 0; i < item.RuleValues.RuleValue.size() && i < kMaxFlags; ++i) mask |= FlagOfEntry(i);
    return mask;
}

struct TSettingSection {
    QString Title;
    std::uint32_t nItemCount = 0;
    ArrSettingItems Item;
};

struct TTagSections {
    std::int32_t MenuVersion = 0;
    QString PrinterName;
    std::uint32_t nSectionCount = 0;
    QList<TSettingSection> Section;
    QString InstructionTail;
    QString EnterInstruction;
    QString SaveInstruction;
    QString InstructionGetValueClass;
    bool AffirmReadDisable = false;
    std::int32_t ReadOnLastFail = 0;
    std::int32_t TimeOutItem = 0;
    std::int32_t TimeOutPage = 0;
    QByteArray ReturnPrefix;
    std::uint32_t WriteReadDelay = 0;
    std::uint32_t ReadMenuDelay = 0;
    std::uint32_t SleepBeforeRead = 0;
    bool ClearBeforeReadMenu = false;
    bool MultiReadRetry = false;
    std::uint32_t CleanSleeptime = 0;
    std::uint32_t DeepcleanSleeptime = 0;
    std::uint32_t NewPrinterSleeptime = 0;
    std::uint32_t RollercleanTime = 0;
    std::uint32_t ChangeHeadTime = 0;
    std::uint32_t ChangeBoxTime = 0;
    std::uint32_t DeepcleanIntervaltime = 0;
    double LastDeepcleantime = 0;  // days since 1899-12-30
    QString DriverVersion;
    QString WebAddress;
    std::int32_t LenBM = 0;
    std::int32_t LenLock = 0;
    QString SettingCommand;
    QString PrinterType;
};

// A menu that cannot be used: a SERIAL rule without a usable Min, Max, Step or DisplayAdd.
// Loading stops; the message names the item.
class MenuRuleError : public std::runtime_error {
public:
    explicit MenuRuleError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& Message() const { return m_message; }

private:
    QString m_message;
};

// Largest value list a SERIAL rule may produce; a longer series is cut and reported.
inline constexpr std::int64_t kMaxSerialValues = 65536;
// Most values all the item rules of one menu may produce together. A series takes a few bytes
// of the file and its values tens of bytes of memory each, so without this bound a small file
// could ask for gigabytes; real menus hold a few thousand values. Lists past it are cut, and
// that is reported once.
inline constexpr std::int64_t kMaxMenuRuleValues = 1 << 20;

// A rule error that loading met and went on past (a list cut, a value that is no number): the
// text and the caption of its message. The loader shows nothing; whoever loads the menu for a
// user says them, with the error icon, in the order they came.
struct MenuNotice {
    QString text;
    QString caption;
    friend bool operator==(const MenuNotice&, const MenuNotice&) = default;
};

class TSchemeOptions2 {
public:
    // messages: the program's message table (language tail, the NO text).
    explicit TSchemeOptions2(const TGlobalString& messages);

    // The rule errors met while loading so far, and taking them (the list is then empty).
    const QList<MenuNotice>& Notices() const { return m_notices; }
    QList<MenuNotice> TakeNotices() { return std::exchange(m_notices, {}); }
    // Notices of an earlier menu that this one replaces go first.
    void KeepEarlierNotices(const QList<MenuNotice>& earlier) { m_notices = earlier + m_notices; }

    // Global settings (section GlobalSettings and BaseItemME).
    void LoadFromFile(const QString& fileName);
    void LoadDriverSettings(const IniFile* ini);
    // Menu items. Throw MenuRuleError on a fatal rule error.
    void LoadPrinterMenu(const QString& fileName);
    void LoadSettings(const IniFile* ini);

    bool GetItem(std::uint8_t page, std::int32_t index, TSettingItem& item) const;
    std::int32_t GetItemLength(std::uint8_t page) const;
    void GetIndexItem(std::uint8_t index, TSettingItem& item) const;
    void SetItem_ValueCurrent(std::uint8_t page, std::int32_t index, std::int32_t value);
    void SetAffirmReadDisableStatus(bool bStatus);
    const TTagSections& GlobalInfos() const { return m_Sections; }

    void ParseItemRule(TSettingItem& item);
    // Value titles are composed unless a reader that never shows them (the emulated printer)
    // says so: in long series they are most of the work of loading. Values and rule errors
    // stay the same; each title is then empty.
    void SetValueTitlesWanted(bool wanted) { m_valueTitlesWanted = wanted; }
    void GetTitleFromValue(std::uint8_t page, std::int32_t index, QString& title, std::int32_t value) const;
    // The value as a message names it: its title on one line, or the number when it has none.
    QString ShownValue(std::uint8_t page, std::int32_t index, std::int32_t value) const;

    QByteArray HexString2AnsiString(const QString& strHexString, bool bVisibleConv) const;
    static std::int32_t FindMem(const char* pSub, const char* pMem, std::int32_t size1, std::int32_t size2);

    // The item list of a page, or nullptr for a page that names none. Used by the page value
    // exchange, which stores the values it reads in place.
    ArrSettingItems* ItemsOfPage(std::uint8_t page);
    const ArrSettingItems* ItemsOfPage(std::uint8_t page) const;

    const QString& LangStrTail() const { return m_strLangStrTail; }

private:
    void ReadIndexItem(const IniFile& ini, const QString& section, TSettingItem& entry) const;
    // The menu file, read once for both loaders when they are given the same unchanged file.
    std::shared_ptr<const IniFile> OpenMenuFile(const QString& fileName);
    void LoadItemList(const IniFile& ini, const QString& listSection, const char* itemPrefix, bool withExplain,
                      ArrSettingItems& list);

    // Cuts a value list of n entries to what the menu's budget has left (reported once) and
    // takes it from the budget.
    std::int64_t TakeRuleValues(const TSettingItem& item, std::int64_t n);

    const TGlobalString& m_messages;
    QList<MenuNotice> m_notices;
    std::int64_t m_ruleValuesLeft = kMaxMenuRuleValues;
    bool m_ruleBudgetReported = false;
    bool m_valueTitlesWanted = true;

    struct CachedFile {
        QString path;
        QDateTime modified;
        qint64 size = -1;
        QByteArray bytes;
        std::shared_ptr<const IniFile> ini;
    };
    CachedFile m_lastFile;

    TTagSections m_Sections;
    QString m_strLangStrTail;
    std::array<TSettingItem, 192> m_IndexItems;
    ArrSettingItems m_BaseItems;
    ArrSettingItems m_AdvanceItems;
    ArrSettingItems m_Maintenance;
    ArrSettingItems m_CustomItems;
    ArrSettingItems m_CustomItems2;
    ArrSettingItems m_CustomItems64;
};

// An ink item: its icon starts with "Ink". The main view shows no value for it and reads no page
// whose read condition is one.
bool IsInkIcon(const QString& icon);
// A maintenance action (an ink item other than "Ink_Adjust"): nothing is read from the printer
// for it; the option dialog shows its picture and action buttons.
bool IsMaintenanceAction(const TSettingItem& item);

}  // namespace ps
