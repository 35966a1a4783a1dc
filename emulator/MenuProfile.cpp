#include "emulator/MenuProfile.h"

#include "menu/GlobalString.h"
#include "menu/HexText.h"
#include "menu/IniFile.h"
#include "menu/Scheme.h"

#include <QFile>
#include <QStringList>

namespace ps::emu {

namespace {

constexpr std::uint8_t kPages[] = {kPageBase,      kPageAdvance,   kPageMaintenance,
                                   kPageSubGroup1, kPageSubGroup2, kPageSubGroup64};

ItemDefinition DefinitionFromMenuItem(const TSettingItem& item) {
    ItemDefinition definition;
    definition.name = item.Name;
    definition.width = item.nParameterByte >= 1 && item.nParameterByte <= 3 ? static_cast<int>(item.nParameterByte) : 1;
    definition.initial = item.ValueDefault;
    definition.kind = item.Icon == QLatin1String("Ink_Adjust") ? ItemKind::Alignment : ItemKind::Ordinary;
    const QByteArray id = HexString2AnsiString(item.GetInstruction.trimmed(), false);
    if (id.size() == 1) definition.id = static_cast<std::uint8_t>(id[0]);
    // A set head is 1B 1D 1E and the command bytes before the value; an instruction that
    // already holds the tail is a complete command (a direct command), not a set head.
    const QByteArray set = HexString2AnsiString(item.SetInstruction.trimmed(), false);
    if (set.size() > 3 && set.startsWith("\x1B\x1D\x1E") && !set.contains("\x1B\x1D\x1F"))
        definition.setHead = set.mid(3);
    return definition;
}

}  // namespace

bool MenuProfile::Load(const QString& path, PrinterProfile& profile, MenuFacts* facts, QString* error) {
    const auto fail = [&](const QString& text) {
        if (error) *error = text;
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read the menu file %1: %2").arg(path, file.errorString()));
    if (file.size() > kMaxMenuFileSize)
        return fail(QStringLiteral("the menu file %1 is larger than %2 bytes").arg(path).arg(kMaxMenuFileSize));
    const QByteArray bytes = file.read(kMaxMenuFileSize + 1);
    if (bytes.size() > kMaxMenuFileSize) return fail(QStringLiteral("the menu file %1 is too large").arg(path));

    const TGlobalString messages = TGlobalString::BuiltIn(TProgramLanguage::plEN);
    TSchemeOptions2 scheme(messages);    // rule errors stay among its notices
    scheme.SetValueTitlesWanted(false);  // the printer keeps values, never their titles
    // Parsed once, from the bytes kept for the menu download; the global settings only when
    // someone asks for the facts they give.
    const IniFile ini = IniFile::FromBytes(bytes);
    try {
        if (facts) scheme.LoadDriverSettings(&ini);
        scheme.LoadSettings(&ini);
    } catch (const MenuRuleError& e) {
        return fail(QStringLiteral("the menu file %1 has a rule that cannot be used: %2").arg(path, e.Message()));
    }

    int added = 0;
    for (const std::uint8_t page : kPages) {
        const std::int32_t n = scheme.GetItemLength(page);
        for (std::int32_t i = 0; i < n; ++i) {
            TSettingItem item;
            if (scheme.GetItem(page, i, item) && profile.items.Add(DefinitionFromMenuItem(item))) ++added;
        }
    }
    profile.menuFile = bytes;
    if (facts) {
        facts->settingCommand = scheme.GlobalInfos().SettingCommand;
        facts->menuVersion = scheme.GlobalInfos().MenuVersion;
        facts->itemCount = added;
    }
    return true;
}

}  // namespace ps::emu
