#pragma once

// A profile: the printer's identity, the time it was taken, and each setting's page, Name, id,
// raw value and title. JSON on disk, written whole or not at all; read with every field checked.

#include "cli/CliTypes.h"
#include "cli/ItemValues.h"
#include "comm/PrinterAnswer.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace ps::cli {

class PrinterSession;

// Profiles larger than this are not read (a profile of every item of a menu is a few KiB).
inline constexpr qint64 kMaxProfileBytes = 4 * 1024 * 1024;
inline constexpr int kMaxProfileItems = 4096;

struct Identity {
    QString model;   // from the model query, else the device id, else the driver name
    QString serial;  // the USB device's serial number; empty where the device has none
    QString mechanism;
    int menuVersion = 0;
};

struct ProfileItem {
    int page = 100;
    int index = 0;
    QString name;
    QString id;  // "0x24"
    std::int32_t value = 0;
    QString title;
};

struct Profile {
    QString printer;
    QString taken;  // ISO 8601, UTC
    Identity identity;
    QList<ProfileItem> items;
};

QJsonObject ProfileJson(const Profile& profile);
// nullopt with a message when the text is not a profile or a field has the wrong type.
std::optional<Profile> ProfileFromJson(const QByteArray& text, QString& error);
std::optional<Profile> LoadProfile(const QString& path, QString& error);
// Writes an output file as a Unix tool does (WholeFile.h: a regular file replaced whole, a
// device or FIFO written in place); false with a message.
bool SaveWhole(const QString& path, const QByteArray& data, QString& error);
// "-" and the names of the standard output (/dev/stdout, /dev/fd/1, /proc/self/fd/1): the
// document goes to the standard output as the command's own output, without a line saying
// where it was saved.
bool IsStandardOutput(const QString& path);

// The printer's identity; ShortReply when the model reply ends inside the model name (a cut
// name is no model to compare with).
PrinterAnswer<Identity> ReadIdentity(PrinterSession& session);

// Every readable setting of the printer; values already read (known) are not read again.
std::optional<Profile> TakeProfile(PrinterSession& session, QString& error, const QList<ItemValue>& known = {});

// Saves the profile in the state folder's backups of that printer and keeps the newest
// kKeptBackups of them; the path, or empty with a message.
inline constexpr int kKeptBackups = 5;
QString SaveRestoreBackup(const Services& services, const Profile& profile, QString& error);

}  // namespace ps::cli
