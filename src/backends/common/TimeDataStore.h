#pragma once

// The per-printer "TimeData" value, one small file per printer in a folder of the user's own.
// A printer name never leaves that folder: the file name is an escaped, length-bounded form of
// the name. Files are replaced whole (temporary file + rename).

#include <QByteArray>
#include <QString>

#include <optional>

namespace ps {

// Larger values are refused; the value is a short text.
inline constexpr qsizetype kMaxTimeDataBytes = 65536;

class TimeDataStore {
public:
    // folder: for example DefaultSpoolerStateDirectory(); created (mode 0700) on the first write.
    explicit TimeDataStore(QString folder);

    // nullopt when nothing is stored for the printer or the file cannot be read.
    std::optional<QByteArray> Get(const QString& printerName) const;
    // False for the empty name, for a value above kMaxTimeDataBytes, or when writing failed.
    bool Set(const QString& printerName, const QByteArray& data) const;

    QString FilePath(const QString& printerName) const;
    // Letters, digits, blank, '-' and '_' stay; every other UTF-8 byte becomes %XX (so no '/',
    // no leading '.'); a long name keeps its start plus a hash of the whole name. Printer names
    // compare without regard to case, so the name is case-folded first.
    static QString FileNameFor(const QString& printerName);

private:
    QString m_folder;
};

}  // namespace ps
