// The global settings loader on any menu file: the driver's settings, the page-switch
// descriptor, and the waits the exchanges take from them.

#include "FuzzCheck.h"

#include "comm/SchemeExchange.h"
#include "menu/GlobalString.h"
#include "menu/HexText.h"
#include "menu/IniFile.h"
#include "menu/Scheme.h"
#include "platform/RecordingUi.h"

#include <cmath>

using namespace ps;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TGlobalString messages = TGlobalString::BuiltIn(TProgramLanguage::plEN);
    TSchemeOptions2 menu(messages);
    const IniFile ini =
        IniFile::FromBytes(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    menu.LoadDriverSettings(&ini);
    const TTagSections& g = menu.GlobalInfos();

    FUZZ_CHECK(g.PrinterName.size() <= kMaxIniValueLength);
    // The reply prefix comes from at most 2047 characters, two per byte.
    const QString prefix = ini.ReadString(QStringLiteral("GlobalSettings"), QStringLiteral("ReturnPrefix"),
                                          QStringLiteral("1B 1D 1E 05 03"));
    FUZZ_CHECK(g.ReturnPrefix == HexString2AnsiString(prefix, false));
    FUZZ_CHECK(g.ReturnPrefix.size() <= kMaxIniValueLength / 2);
    FUZZ_CHECK(std::isfinite(g.LastDeepcleantime));

    // Whatever the file says, the waits built from it stay within their bound.
    for (const std::int64_t wait :
         {std::int64_t{g.TimeOutPage}, std::int64_t{g.TimeOutItem}, std::int64_t{g.WriteReadDelay},
          std::int64_t{g.SleepBeforeRead}, std::int64_t{g.TimeOutPage} + MenuWaitMs(g.WriteReadDelay)}) {
        const std::int32_t ms = MenuWaitMs(wait);
        FUZZ_CHECK(ms >= 0 && ms <= kLongestMenuWaitMs);
    }
    TSettingItem index;
    menu.GetIndexItem(kPageBase, index);
    FUZZ_CHECK(index.Title.size() <= kMaxIniValueLength);
    return 0;
}
