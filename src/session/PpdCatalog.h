#pragma once

// The driver descriptions (PPDs) our CUPS driver program serves: one per printer model whose
// menu file is installed, each naming the model for lpinfo's device-id matching, passing print
// data unchanged as a raw queue does, and sending maintenance jobs through our command filter,
// which the desktop's printer panels offer as Clean, Print Self-Test Page and ink levels.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace ps::ppd {

// Where the CUPS programs find their data: the data folders of a program (DataFolders), and
// the installed data three levels above lib/cups/filter and lib/cups/driver.
QStringList CupsProgramDataFolders(const QString& programFolder);
// Each data folder's "drivers", in order: where a driver's menu file is looked for.
QStringList DriverFolders(const QStringList& dataFolders);

// The driver program's name under lib/cups/driver, and the scheme of the PPD names it serves.
inline const QString kDriverScheme = QStringLiteral("printer-settings");
// The command filter's name under lib/cups/filter.
inline const QString kCommandFilterName = QStringLiteral("printer-settings-command");

struct PpdModel {
    QString make;   // "Quillory"
    QString model;  // "TX-300"
    QString MakeAndModel() const { return make + QLatin1Char(' ') + model; }
    // "printer-settings:Quillory/TX-300.ppd"
    QString PpdName() const;
    // "MFG:Quillory;MDL:TX-300;"
    QString DeviceId() const;
};

// The models of the menu files (*_Settings.Dat) in the data folders' drivers/3 and Scheme,
// by their PrinterName, each once, sorted.
QList<PpdModel> InstalledModels(const QStringList& dataFolders);

// One line of "list": name, language, make, make and model, device id, each quoted.
QString ListLine(const PpdModel& model);

std::optional<PpdModel> ModelOfPpdName(const QList<PpdModel>& models, const QString& ppdName);

QString PpdText(const PpdModel& model);

// The make and model a queue's PPD names (its *ModelName, else *NickName); empty when none.
QString MakeAndModelOfPpd(const QByteArray& ppd);

}  // namespace ps::ppd
