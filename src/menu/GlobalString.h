#pragma once

// The message table: every text that the program shows outside its designed captions, in the
// program language. Filled once at start-up from the RESSTRING resource (UTF-16 INI, section
// Infos, keys "Key.LANG"), with a built-in English text for every key the resource lacks.

#include <QString>

#include <cstdint>

namespace ps {

class IniFile;

enum class TProgramLanguage { plCN, plCHT, plEN, plJP };

// "CN", "CHT", "EN" or "JP".
QString LanguageCode(TProgramLanguage language);
// The program language for a Windows language id.
TProgramLanguage LanguageFromId(std::uint16_t languageId);
// Replaces every backslash-r-backslash-n by a carriage return and a line feed.
QString ExpandLineBreaks(const QString& text);

struct TGlobalString {
    TProgramLanguage Language = TProgramLanguage::plEN;
#define PS_MESSAGE(key, text) QString key;
#include "menu/MessageKeys.inc"
#undef PS_MESSAGE

    // Appends the code of the program language: "." gives ".EN".
    QString WithLanguageCode(const QString& text) const {
        return text + LanguageCode(Language);
    }

    // The message of a key given as text, or nullptr for an unknown key.
    const QString* Find(QStringView key) const;

    // Loads the table for a Windows language id from the built-in resource.
    static TGlobalString Load(std::uint16_t languageId);
    // Loads the table from a message resource already opened as INI text.
    static TGlobalString Load(TProgramLanguage language, const IniFile& resource);
    // The built-in texts alone (line breaks expanded).
    static TGlobalString BuiltIn(TProgramLanguage language);
};

// Number of messages in the table.
int MessageCount();

}  // namespace ps
