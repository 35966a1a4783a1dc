#pragma once

// Restoring a profile to one printer: the identity checks, the items whose value differs, the
// pre-restore backup, and each write read back. restore runs it for one printer, apply for
// many at once (each with its own session, so no two share a context).

#include "cli/CliTypes.h"
#include "cli/Profile.h"

#include <QJsonArray>

#include <functional>

namespace ps::cli {

struct RestoreOptions {
    bool check = false;       // show what would change, write nothing
    bool force = false;       // accept a profile of another model, and write items the backup lacks
    bool clone = false;       // accept a profile of the same model with another serial number
    bool itemByItem = false;  // one write and read-back per item instead of batches per page
};

struct RestoreReport {
    QString printer;
    Exit exit = Exit::Done;
    QString error;            // why it stopped, when it did
    int differing = 0;        // items whose value differs from the profile
    int written = 0;          // set commands the printer took
    int verified = 0;         // writes the read-back confirmed
    QString backupFile;       // the pre-restore backup
    QString fallback;         // why the writes went item by item after all (the printer did not answer a batch)
    qint64 elapsedMs = 0;     // wall time of this printer's restore
    QStringList skipped;      // profile items this printer's menu does not have or allow
    QStringList unconfirmed;  // writes the read-back did not confirm, each naming its item
    QJsonArray items;         // the differing items: name, id, page, index, from, to, status

    QJsonObject Json() const;
    QString Summary() const;  // one line
};

// onWritten: called after each write (progress), from the thread that runs the restore.
RestoreReport RestoreToPrinter(const Services& services, const QString& printerName, const Profile& profile,
                               const RestoreOptions& options, const std::function<void()>& onWritten = {});

}  // namespace ps::cli
