#pragma once

// The message boxes' own buttons (OK, Cancel, Yes, No) and Qt's other texts in the program
// language: Qt's translations of qtbase (Debian: qt6-translations-l10n), used when installed.

#include "menu/GlobalString.h"

#include <QString>
#include <QTranslator>

#include <memory>

namespace ps {

// The name of Qt's translation for the language ("qtbase_zh_CN"); empty for English.
QString QtTranslationName(TProgramLanguage language);

// Qt's translation for the language from the folder (default: Qt's own translations folder),
// installed in the application while it lives; nullptr for English or when it is not there.
std::unique_ptr<QTranslator> InstallQtTranslation(TProgramLanguage language, const QString& folder = QString());

}  // namespace ps
