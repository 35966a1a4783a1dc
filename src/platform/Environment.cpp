/*
 * Reduces a locale name to language and territory and picks a Windows language id from them. A
 * language not listed, or an empty name, gives 0x0409.
 */
#include "platform/Environment.h"

namespace ps {

std::uint16_t LanguageIdFromLocaleName(const QString& localeName) {
    // "zh_TW.UTF-8@euro" -> language "zh", territory "TW"
    QString name = localeName.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    // With one kind of separator, "zh-Hant" splits into "zh" and "HANT" and gives 0x0404, just as
    // "zh_TW" does. Plain "zh" has an empty territory and falls through to 0x0804.
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    const QString language = name.section(QLatin1Char('_'), 0, 0).toLower();
    const QString territory = name.section(QLatin1Char('_'), 1, 1).toUpper();
    if (language == QLatin1String("zh")) {
        if (territory == QLatin1String("TW")) return 0x0404;
        if (territory == QLatin1String("HK")) return 0x0C04;
        if (territory == QLatin1String("MO")) return 0x1404;
        if (territory == QLatin1String("SG")) return 0x1004;
        if (territory == QLatin1String("HANT")) return 0x0404;
        return 0x0804;
    }
    if (language == QLatin1String("ja")) return 0x0411;
    if (language == QLatin1String("ko")) return 0x0412;
    if (language == QLatin1String("de")) return 0x0407;
    if (language == QLatin1String("fr")) return 0x040C;
    return 0x0409;
}

}  // namespace ps
