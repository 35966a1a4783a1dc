// The CUPS driver program of our printers (lib/cups/driver/printer-settings): "list" names one
// PPD per installed model for lpinfo -m, "cat NAME" prints it for lpadmin -m.

#include "cupsfilter/PpdCatalog.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

void Write(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    const QList<ps::cupsfilter::PpdModel> models = ps::cupsfilter::InstalledModels(
        ps::cupsfilter::CupsProgramDataFolders(QCoreApplication::applicationDirPath()));
    if (arguments == QStringList{QStringLiteral("list")}) {
        for (const ps::cupsfilter::PpdModel& model : models)
            Write(stdout, ps::cupsfilter::ListLine(model) + u'\n');
        return 0;
    }
    if (arguments.size() == 2 && arguments.front() == QLatin1String("cat")) {
        const std::optional<ps::cupsfilter::PpdModel> model =
            ps::cupsfilter::ModelOfPpdName(models, arguments.at(1));
        if (!model) {
            Write(stderr, QStringLiteral("ERROR: No PPD named \"%1\"\n").arg(arguments.at(1)));
            return 1;
        }
        Write(stdout, ps::cupsfilter::PpdText(*model));
        return 0;
    }
    Write(stderr, QStringLiteral("Usage: %1 list\n       %1 cat PPD-NAME\n")
                      .arg(ps::cupsfilter::kDriverScheme));
    return 1;
}
