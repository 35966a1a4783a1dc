/*
 * Collects the printer models named by installed menu files and describes them to CUPS as PPDs.
 * InstalledModels scans the data folders, ListLine offers each model under its PpdName,
 * ModelOfPpdName turns such a name back into a model, and PpdText writes its description. Names
 * are matched by rebuilding them, so listing and lookup both depend on PpdName giving the same
 * text for the same model. MakeAndModelOfPpd works the other way and reads the name out of a
 * queue's PPD.
 */
#include "session/PpdCatalog.h"

#include "menu/IniFile.h"
#include "platform/DataFolders.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>

namespace ps::ppd {

namespace {

// PPD strings are quoted and may not hold quotes; the names come from menu files.
QString PpdSafe(QString text) {
    text.remove(QLatin1Char('"'));
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    return text;
}

}  // namespace

QStringList CupsProgramDataFolders(const QString& programFolder) {
    QStringList folders = DataFolders(programFolder);
    // From /usr/lib/cups/filter this leads to /usr/share/printer-settings. The path is cleaned
    // first because removeDuplicates compares text and would not recognise the same folder written
    // with "..".
    folders.append(QDir::cleanPath(programFolder + QStringLiteral("/../../../share/printer-settings")));
    folders.removeDuplicates();
    return folders;
}

QStringList DriverFolders(const QStringList& dataFolders) {
    QStringList drivers;
    for (const QString& folder : dataFolders) {
        // Asking about one folder at a time gives an entry for each folder that has "drivers";
        // asking about the whole list would give a single answer.
        const QString candidate = FindDataFolder({folder}, QStringLiteral("drivers"));
        if (!candidate.isEmpty()) drivers.append(candidate);
    }
    return drivers;
}

QString PpdModel::PpdName() const {
    return kDriverScheme + QLatin1Char(':') + make + QLatin1Char('/') + model + QStringLiteral(".ppd");
}

QString PpdModel::DeviceId() const {
    return QStringLiteral("MFG:%1;MDL:%2;").arg(make, model);
}

QList<PpdModel> InstalledModels(const QStringList& dataFolders) {
    QList<PpdModel> models;
    for (const QString& folder : dataFolders) {
        for (const char* sub : {"drivers/3", "Scheme"}) {
            const QDir dir(folder + QLatin1Char('/') + QLatin1String(sub));
            for (const QString& name : dir.entryList({QStringLiteral("*_Settings.Dat")}, QDir::Files)) {
                const std::optional<IniFile> ini = IniFile::Open(dir.filePath(name));
                if (!ini) continue;
                // White space is collapsed so that the first blank parts make from model: "
                // Quillory   TX-300" becomes "Quillory TX-300", with the blank at 8, and splits
                // into "Quillory" and "TX-300". Further blanks stay in the model.
                const QString printer =
                    PpdSafe(ini->ReadString(QStringLiteral("GlobalSettings"), QStringLiteral("PrinterName"), {}))
                        .simplified();
                const qsizetype blank = printer.indexOf(QLatin1Char(' '));
                // A model name must not leave the PPD name's path or the device id's fields.
                static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9 ._+-]*$"));
                // A one-word name has no blank (-1) and is passed over, as is a missing
                // PrinterName. "Quillory TX/300" fails the pattern on its slash, and a semicolon
                // or colon fails it likewise.
                if (blank <= 0 || !plain.match(printer).hasMatch()) continue;
                PpdModel model{printer.left(blank), printer.mid(blank + 1)};
                // The same model may have a menu file in several folders. Just make and model are
                // kept, so it does not matter which of the files is met first.
                const bool known = std::any_of(models.begin(), models.end(), [&](const PpdModel& m) {
                    return m.make == model.make && m.model == model.model;
                });
                if (!known) models.append(model);
            }
        }
    }
    // Sorting makes the list independent of the folder order; the comparison is case-sensitive.
    std::sort(models.begin(), models.end(),
              [](const PpdModel& a, const PpdModel& b) { return a.MakeAndModel() < b.MakeAndModel(); });
    return models;
}

QString ListLine(const PpdModel& model) {
    // For the TX-300 the line is "printer-settings:Quillory/TX-300.ppd" en "Quillory" "Quillory
    // TX-300" "MFG:Quillory;MDL:TX-300;". The language stands without quotes.
    return QStringLiteral("\"%1\" en \"%2\" \"%3\" \"%4\"")
        .arg(model.PpdName(), model.make, model.MakeAndModel(), model.DeviceId());
}

std::optional<PpdModel> ModelOfPpdName(const QList<PpdModel>& models, const QString& ppdName) {
    // The whole name must match exactly, including case, scheme and ".ppd"; a model whose menu
    // file is gone is no longer found.
    for (const PpdModel& model : models)
        if (model.PpdName() == ppdName) return model;
    return std::nullopt;
}

QString PpdText(const PpdModel& model) {
    // PCFileName takes at most eight characters before its extension: "TX-300" gives "TX300" and
    // "TX-3000 Plus" gives "TX3000PL". A model without ASCII letters or digits leaves nothing, and
    // PRINTER is used instead.
    const QString file = model.model.toUpper().remove(QRegularExpression(QStringLiteral("[^A-Z0-9]"))).left(8);
    // All six marks are filled by one arg call, so text inside a value is not taken for a mark,
    // and a repeated mark such as %4 is filled in each place. The "-" filters pass data through,
    // while command files go to the command filter. A4 is given in points, 595 by 842, and its
    // option code is empty.
    return QStringLiteral(
               "*PPD-Adobe: \"4.3\"\n"
               "*% Served by the printer-settings CUPS driver program: print data passes "
               "unchanged, as\n"
               "*% on a raw queue; maintenance jobs go through the printer-settings command "
               "filter.\n"
               "*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
               "*LanguageEncoding: ISOLatin1\n*PCFileName: \"%1.PPD\"\n"
               "*Manufacturer: \"%2\"\n*Product: \"(%3)\"\n*ModelName: \"%4\"\n*ShortNickName: "
               "\"%4\"\n"
               "*NickName: \"%4\"\n*1284DeviceID: \"%5\"\n"
               "*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: False\n"
               "*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n"
               "*LandscapeOrientation: Plus90\n*TTRasterizer: None\n"
               "*cupsVersion: 2.4\n*cupsManualCopies: True\n"
               "*% The printer's ink level comes from the command filter, not from SNMP or IPP.\n"
               "*cupsSNMPSupplies: False\n*cupsIPPSupplies: False\n"
               "*cupsCommands: \"Clean PrintSelfTestPage ReportLevels\"\n"
               "*cupsFilter: \"application/vnd.cups-raw 0 -\"\n"
               "*cupsFilter: \"application/octet-stream 0 -\"\n"
               "*cupsFilter: \"application/vnd.cups-command 0 %6\"\n"
               "*OpenUI *PageSize/Media Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n"
               "*DefaultPageSize: A4\n*PageSize A4/A4: \"\"\n*CloseUI: *PageSize\n"
               "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n"
               "*DefaultPageRegion: A4\n*PageRegion A4/A4: \"\"\n*CloseUI: *PageRegion\n"
               "*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"0 0 595 842\"\n"
               "*DefaultPaperDimension: A4\n*PaperDimension A4/A4: \"595 842\"\n")
        .arg(file.isEmpty() ? QStringLiteral("PRINTER") : file, model.make, model.model, model.MakeAndModel(),
             model.DeviceId(), kCommandFilterName);
}

QString MakeAndModelOfPpd(const QByteArray& ppd) {
    QString nick;
    for (const QByteArray& raw : ppd.split('\n')) {
        // Trimming also removes the carriage return of files with CRLF line ends.
        const QString line = QString::fromLatin1(raw).trimmed();
        static const QRegularExpression attribute(QStringLiteral("^\\*(ModelName|NickName):\\s*\"([^\"]*)\""));
        const QRegularExpressionMatch match = attribute.match(line);
        if (!match.hasMatch()) continue;
        // ModelName decides at once, even when a NickName came before it; a NickName has to wait
        // for the end of the file.
        if (match.captured(1) == QLatin1String("ModelName")) return match.captured(2).simplified();
        // The first NickName with text is kept, cut at its first comma: "Quillory TX-300, raw"
        // gives "Quillory TX-300".
        if (nick.isEmpty()) nick = match.captured(2).section(QLatin1Char(','), 0, 0).simplified();
    }
    return nick;
}

}  // namespace ps::ppd
