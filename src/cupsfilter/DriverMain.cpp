// The CUPS driver program of our printers (lib/cups/driver/printer-settings): "list" names one
// PPD per installed model for lpinfo -m, "cat NAME" prints it for lpadmin -m.

#include "session/PpdCatalog.h"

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
    const QList<ps::ppd::PpdModel> models =
        ps::ppd::InstalledModels(ps::ppd::CupsProgramDataFolders(QCoreApplication::applicationDirPath()));
    if (arguments == QStringList{QStringLiteral("list")}) {
        for (const ps::ppd::PpdModel& model : models) Write(stdout, ps::ppd::ListLine(model) + u'\n');
        return 0;
    }
    if (arguments.size() == 2 && arguments.front() == QLatin1String("cat")) {
        const std::optional<ps::ppd::PpdModel> model = ps::ppd::ModelOfPpdName(models, arguments.at(1));
        if (!model) {
            Write(stderr, QStringLiteral("ERROR: No PPD named \"%1\"\n").arg(arguments.at(1)));
            return 1;
        }
        Write(stdout, ps::ppd::PpdText(*model));
        return 0;
    }
    Write(stderr, QStringLiteral("Usage: %1 list\n       %1 cat PPD-NAME\n").arg(ps::ppd::kDriverScheme));
    return 1;
}
