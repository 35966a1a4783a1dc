// The menu loader with the item rules on any menu file: page lists, ENUM and SERIAL value
// lists and the value titles looked up from them.

#include "FuzzCheck.h"

#include "menu/GlobalString.h"
#include "menu/IniFile.h"
#include "menu/Scheme.h"
#include "platform/RecordingUi.h"

using namespace ps;

// Loads the input as a menu, then walks six pages and holds each item's rule lists against their
// stored count and against what the lookup methods return. A load refused with MenuRuleError ends
// the run normally as long as it carries a message; any other exception escapes. The menu is built
// anew for each input, while the message table is shared between runs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TGlobalString messages = TGlobalString::BuiltIn(TProgramLanguage::plEN);
    TSchemeOptions2 menu(messages);
    const IniFile ini =
        IniFile::FromBytes(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    try {
        menu.LoadSettings(&ini);
    } catch (const MenuRuleError& e) {
        FUZZ_CHECK(!e.Message().isEmpty());
        return 0;
    }
    for (const std::uint8_t page :
         {kPageAdvance, kPageMaintenance, kPageBase, kPageSubGroup1, kPageSubGroup2, kPageSubGroup64}) {
        const ArrSettingItems* items = menu.ItemsOfPage(page);
        FUZZ_CHECK(items != nullptr);
        // This bound also keeps the later casts of the index and size to 32 bits exact.
        FUZZ_CHECK(items->size() <= 100000);
        FUZZ_CHECK(menu.GetItemLength(page) == items->size());
        for (qsizetype i = 0; i < items->size(); ++i) {
            const TSettingItem& item = (*items)[i];
            const QList<std::int32_t>& values = item.RuleValues.RuleValue;
            // The lists are parallel: the title check below indexes RuleTitle with a position
            // found in RuleValue.
            FUZZ_CHECK(values.size() == item.RuleValues.RuleTitle.size());
            FUZZ_CHECK(values.size() == static_cast<qsizetype>(item.nRuleValueCount));
            if (item.RuleType.compare(QLatin1String("SERIAL"), Qt::CaseInsensitive) == 0) {
                // A series: at most kMaxSerialValues values, rising by one step.
                FUZZ_CHECK(values.size() <= kMaxSerialValues);
                // The first pair sets the step, so 5, 8, 11 compares 11 - 8 with 8 - 5. The
                // subtraction is 64-bit because two 32-bit values can lie further apart than 32
                // bits hold.
                for (qsizetype j = 2; j < values.size(); ++j)
                    FUZZ_CHECK(std::int64_t{values[j]} - values[j - 1] == std::int64_t{values[1]} - values[0]);
                if (values.size() > 1) FUZZ_CHECK(values[1] > values[0]);
            }
            if (item.nParameterByte == 1 || item.nParameterByte == 2) {
                // The title of a value is the title of its last entry in the list.
                const qsizetype probes = std::min<qsizetype>(values.size(), 64);
                for (qsizetype j = 0; j < probes; ++j) {
                    QString title;
                    menu.GetTitleFromValue(page, static_cast<std::int32_t>(i), title, values[j]);
                    // With values 1, 2, 1 and titles A, B, C, probing 1 at j = 0 expects C.
                    FUZZ_CHECK(title == item.RuleValues.RuleTitle[values.lastIndexOf(values[j])]);
                }
            } else {
                QString title;
                // For other widths the call only has to return; its title is not checked.
                menu.GetTitleFromValue(page, static_cast<std::int32_t>(i), title, item.ValueDefault);
            }
            TSettingItem copy;
            FUZZ_CHECK(menu.GetItem(page, static_cast<std::int32_t>(i), copy));
            FUZZ_CHECK(copy.Name == item.Name);
        }
        TSettingItem outside;
        // On an empty page this asks for index 0, which must be refused too.
        FUZZ_CHECK(!menu.GetItem(page, static_cast<std::int32_t>(items->size()), outside));
        FUZZ_CHECK(!menu.GetItem(page, -1, outside));
    }
    return 0;
}
