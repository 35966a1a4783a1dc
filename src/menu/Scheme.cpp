#include "menu/Scheme.h"

#include "menu/GlobalString.h"
#include "menu/HexText.h"

namespace ps {

TSchemeOptions2::TSchemeOptions2(const TGlobalString& messages) : m_messages(messages) {}

ArrSettingItems* TSchemeOptions2::ItemsOfPage(std::uint8_t page) {
    // Casting away const is allowed because this overload runs on a non-const object, whose lists
    // are non-const too.
    return const_cast<ArrSettingItems*>(std::as_const(*this).ItemsOfPage(page));
}

const ArrSettingItems* TSchemeOptions2::ItemsOfPage(std::uint8_t page) const {
    switch (page) {
        case kPageAdvance: return &m_AdvanceItems;
        case kPageOptionDialog:
        case kPageBase:
        case kPageExport: return &m_BaseItems;
        case kPageMaintenance: return &m_Maintenance;
        case kPageSubGroup1: return &m_CustomItems;
        case kPageSubGroup2: return &m_CustomItems2;
        case kPageSubGroup64: return &m_CustomItems64;
        default: return nullptr;
    }
}

bool TSchemeOptions2::GetItem(std::uint8_t page, std::int32_t index, TSettingItem& item) const {
    const ArrSettingItems* list = ItemsOfPage(page);
    // On failure the caller's item keeps what it held; index equal to the list's size is already
    // out of range.
    if (list == nullptr || index < 0 || index >= list->size()) return false;
    item = list->at(index);
    return true;
}

std::int32_t TSchemeOptions2::GetItemLength(std::uint8_t page) const {
    const ArrSettingItems* list = ItemsOfPage(page);
    return list ? static_cast<std::int32_t>(list->size()) : 0;
}

void TSchemeOptions2::GetIndexItem(std::uint8_t index, TSettingItem& item) const {
    // The index type reaches 255 but the table has 192 slots; from 192 on, item is left unchanged.
    if (index < m_IndexItems.size()) item = m_IndexItems[index];
}

void TSchemeOptions2::SetItem_ValueCurrent(std::uint8_t page, std::int32_t index, std::int32_t value) {
    ArrSettingItems* list = ItemsOfPage(page);
    if (list == nullptr || index < 0 || index >= list->size()) return;
    (*list)[index].ValueCurrent = value;
}

void TSchemeOptions2::SetAffirmReadDisableStatus(bool bStatus) {
    m_Sections.AffirmReadDisable = bStatus;
}

QString TSchemeOptions2::ShownValue(std::uint8_t page, std::int32_t index, std::int32_t value) const {
    QString title;
    GetTitleFromValue(page, index, title, value);
    title = title.simplified();
    return title.isEmpty() ? QString::number(value) : title;
}

void TSchemeOptions2::GetTitleFromValue(std::uint8_t page, std::int32_t index, QString& title,
                                        std::int32_t value) const {
    title.clear();
    TSettingItem item;
    GetItem(page, index, item);
    const QList<std::int32_t>& values = item.RuleValues.RuleValue;
    const QList<QString>& titles = item.RuleValues.RuleTitle;
    switch (item.nParameterByte) {
        case 1:
        case 2:
            for (qsizetype i = 0; i < values.size() && i < titles.size(); ++i)
                if (values[i] == value) title = titles[i];  // the last equal entry wins
            return;
        case 3: {
            if (value == 0) {
                title = m_messages.NO;
                return;
            }
            QStringList flags;
            const qsizetype count = std::min<qsizetype>(values.size(), kMaxFlags);
            for (qsizetype k = 0; k < count; ++k)
                if (value & FlagOfEntry(k)) flags.append(QString::number(k + 1));
            title = flags.isEmpty() ? m_messages.NO : flags.join(QStringLiteral(", "));
            return;
        }
        default: return;
    }
}

QByteArray TSchemeOptions2::HexString2AnsiString(const QString& strHexString, bool bVisibleConv) const {
    return ps::HexString2AnsiString(strHexString, bVisibleConv);
}

std::int32_t TSchemeOptions2::FindMem(const char* pSub, const char* pMem, std::int32_t size1, std::int32_t size2) {
    return ps::FindMem(pSub, pMem, size1, size2);
}

bool IsInkIcon(const QString& icon) {
    return icon.startsWith(QLatin1String("Ink"));
}

bool IsMaintenanceAction(const TSettingItem& item) {
    return IsInkIcon(item.Icon) && item.Icon != QLatin1String("Ink_Adjust");
}

}  // namespace ps
