/*
 * Maps the program language to a Qt catalogue name, then loads and installs that catalogue; an
 * empty name ends the attempt before any file is looked for.
 */
#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace ps {

QString QtTranslationName(TProgramLanguage language) {
    switch (language) {
        case TProgramLanguage::plCN: return QStringLiteral("qtbase_zh_CN");
        case TProgramLanguage::plCHT: return QStringLiteral("qtbase_zh_TW");
        case TProgramLanguage::plJP: return QStringLiteral("qtbase_ja");
        case TProgramLanguage::plEN: break;
    }
    return {};
}

std::unique_ptr<QTranslator> InstallQtTranslation(TProgramLanguage language, const QString& folder) {
    const QString name = QtTranslationName(language);
    if (name.isEmpty()) return nullptr;
    auto translator = std::make_unique<QTranslator>();
    const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    // The application does not take ownership: the caller must keep the returned pointer, as
    // destroying a QTranslator also removes it from the application.
    if (!translator->load(name, from) || !QCoreApplication::installTranslator(translator.get())) return nullptr;
    return translator;
}

}  // namespace ps
