/*
 * Builds the table of user messages for one language. The key list in MessageKeys.inc is expanded
 * into rows that tie a key to its built-in text and its field, and loading and lookup both walk
 * these rows. Load takes each text from the resource when it is there and falls back to the
 * built-in one otherwise.
 */
#include "menu/GlobalString.h"

#include "base/Diag.h"
#include "menu/IniFile.h"

#include <QFile>

#include <array>

namespace ps {
namespace {

struct MessageEntry {
    const char* key;
    const char16_t* builtIn;
    QString TGlobalString::*field;
};

// The macro makes the key from the field's own name, so the two cannot drift apart.
constexpr MessageEntry kMessages[] = {
#define PS_MESSAGE(key, text) {#key, text, &TGlobalString::key},
#include "menu/MessageKeys.inc"
#undef PS_MESSAGE
};

}  // namespace

int MessageCount() {
    return static_cast<int>(std::size(kMessages));
}

QString LanguageCode(TProgramLanguage language) {
    switch (language) {
        case TProgramLanguage::plCN: return QStringLiteral("CN");
        case TProgramLanguage::plCHT: return QStringLiteral("CHT");
        case TProgramLanguage::plJP: return QStringLiteral("JP");
        case TProgramLanguage::plEN: break;
    }
    return QStringLiteral("EN");
}

// Compares the whole id, so any id not listed gets English.
TProgramLanguage LanguageFromId(std::uint16_t languageId) {
    switch (languageId) {
        case 0x0404:
        case 0x0C04:
        case 0x1404: return TProgramLanguage::plCHT;
        case 0x0411: return TProgramLanguage::plJP;
        case 0x0804:
        case 0x1004: return TProgramLanguage::plCN;
        default: return TProgramLanguage::plEN;
    }
}

// Turns the four typed characters \r\n into a real line break; a lone \n stays as typed.
QString ExpandLineBreaks(const QString& text) {
    QString out = text;
    out.replace(QLatin1String("\\r\\n"), QLatin1String("\r\n"));
    return out;
}

// The pointer leads into this table, so it must not be kept longer than the table.
const QString* TGlobalString::Find(QStringView key) const {
    for (const MessageEntry& entry : kMessages)
        if (key == QLatin1String(entry.key)) return &(this->*entry.field);
    return nullptr;
}

TGlobalString TGlobalString::BuiltIn(TProgramLanguage language) {
    TGlobalString table;
    table.Language = language;
    // There is one built-in text for each key, whatever the language.
    for (const MessageEntry& entry : kMessages)
        table.*entry.field = ExpandLineBreaks(QString::fromUtf16(entry.builtIn));
    return table;
}

TGlobalString TGlobalString::Load(TProgramLanguage language, const IniFile& resource) {
    TGlobalString table;
    table.Language = language;
    const QString section = QStringLiteral("Infos");
    const QString tail = QLatin1Char('.') + LanguageCode(language);
    for (const MessageEntry& entry : kMessages) {
        // For English, the key Next is looked up as "Next.EN".
        const QString key = QLatin1String(entry.key) + tail;
        const QString text = resource.ValueExists(section, key) ? resource.ReadString(section, key, {})
                                                                : QString::fromUtf16(entry.builtIn);
        table.*entry.field = ExpandLineBreaks(text);
    }
    return table;
}

TGlobalString TGlobalString::Load(std::uint16_t languageId) {
    DiagFormat(QStringLiteral("程序檢測到系統默認語言ID：0x%x"), {languageId});
    const TProgramLanguage language = LanguageFromId(languageId);
    QFile resource(QStringLiteral(":/messages/RESSTRING.ini"));
    if (!resource.open(QIODevice::ReadOnly)) return BuiltIn(language);
    return Load(language, IniFile::FromBytes(resource.readAll()));
}

}  // namespace ps
