/*
 * Moves profiles between three places: a live printer, a Profile in memory and JSON on disk.
 * TakeProfile reads the settings through a session and adds what ReadIdentity finds out.
 * ProfileJson and SaveWhole carry the result to a file, with SaveRestoreBackup choosing the name
 * and thinning out old backups. The way back is LoadProfile, which bounds the size and leaves the
 * checking to ProfileFromJson. Failures come back as an empty result with a message in error,
 * except in ReadIdentity, whose answer carries the reason itself.
 */
#include "cli/Profile.h"

#include "base/WholeFile.h"

#include "cli/ItemValues.h"
#include "cli/PrinterSession.h"
#include "comm/DriverCommand.h"
#include "comm/SchemeDownload.h"
#include "comm/USBPrinterPort.h"
#include "platform/PortLibrary.h"
#include "platform/Spooler.h"
#include "protocol/Command.h"
#include "session/Startup.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include <cmath>
#include <limits>

namespace ps::cli {
namespace {

constexpr qsizetype kModelReplyBytes = 256;

// Splits at semicolons, then at the first colon of each field, so a value may hold colons itself.
// From "MDL: X1;SN:42" the key "mdl" gives "X1". The first matching field wins, a field without a
// name before its colon is passed over, and a missing key gives the same empty string as an empty
// value.
QString DeviceIdField(const QString& deviceId, const QString& key) {
    for (const QString& field : deviceId.split(QLatin1Char(';'))) {
        const qsizetype colon = field.indexOf(QLatin1Char(':'));
        if (colon > 0 && field.left(colon).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return field.mid(colon + 1).trimmed();
    }
    return {};
}

// Empty for a port that is not USB, without a port library, when the port is not found or when the
// query fails. DeviceIdField then finds no field, which is what sends ReadIdentity on to its next
// source.
QString DeviceIdOf(PrinterSession& session) {
    PortLibrary* ports = session.Context().ports;
    if (!session.IsUsb() || ports == nullptr) return {};
    const std::int32_t index = FindUSBPrinterIndex(*ports, session.Port());
    QString port;
    QString deviceId;
    return index >= 0 && ports->GetUSBHWID(index, port, deviceId) ? deviceId : QString();
}

}  // namespace

// The keys here are the ones ProfileFromJson looks up, so a key renamed on one side only would be
// lost on reading.
QJsonObject ProfileJson(const Profile& profile) {
    QJsonArray items;
    for (const ProfileItem& item : profile.items)
        items.append(QJsonObject{{QStringLiteral("page"), item.page},
                                 {QStringLiteral("index"), item.index},
                                 {QStringLiteral("name"), item.name},
                                 {QStringLiteral("id"), item.id},
                                 {QStringLiteral("value"), item.value},
                                 {QStringLiteral("title"), item.title}});
    return QJsonObject{
        {QStringLiteral("printer"), profile.printer},
        {QStringLiteral("taken"), profile.taken},
        {QStringLiteral("identity"), QJsonObject{{QStringLiteral("model"), profile.identity.model},
                                                 {QStringLiteral("serial"), profile.identity.serial},
                                                 {QStringLiteral("mechanism"), profile.identity.mechanism},
                                                 {QStringLiteral("menuVersion"), profile.identity.menuVersion}}},
        {QStringLiteral("items"), items}};
}

// Strict about what a restore cannot do without: the identity object, the items array, and each
// item's page and value. The other fields fall back to a default when absent or of another type:
// empty text, menu version 0, index -1. One bad item rejects the whole text, so no partial profile
// is returned.
std::optional<Profile> ProfileFromJson(const QByteArray& text, QString& error) {
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &parse);
    // Blank text gets its own message, since a parser error with a byte offset would tell the user
    // little about an empty file.
    if (parse.error != QJsonParseError::NoError && text.trimmed().isEmpty()) {
        error = QStringLiteral("not a profile: the file is empty");
        return std::nullopt;
    }
    if (parse.error != QJsonParseError::NoError) {
        error = QStringLiteral("not a profile: %1 at byte %2").arg(parse.errorString()).arg(parse.offset);
        return std::nullopt;
    }
    if (!document.isObject()) {
        // Valid JSON of another shape: a list of items, say, without the profile around it.
        error = QStringLiteral("not a profile: a JSON array where a profile is an object with identity and items");
        return std::nullopt;
    }
    const QJsonObject root = document.object();
    const QJsonValue identity = root.value(QStringLiteral("identity"));
    const QJsonValue items = root.value(QStringLiteral("items"));
    if (!identity.isObject() || !items.isArray()) {
        error = QStringLiteral("not a profile: it has no identity or no items");
        return std::nullopt;
    }
    if (items.toArray().size() > kMaxProfileItems) {
        error = QStringLiteral("the profile has more than %1 items").arg(kMaxProfileItems);
        return std::nullopt;
    }
    Profile profile;
    profile.printer = root.value(QStringLiteral("printer")).toString();
    profile.taken = root.value(QStringLiteral("taken")).toString();
    const QJsonObject id = identity.toObject();
    profile.identity.model = id.value(QStringLiteral("model")).toString();
    profile.identity.serial = id.value(QStringLiteral("serial")).toString();
    profile.identity.mechanism = id.value(QStringLiteral("mechanism")).toString();
    profile.identity.menuVersion = id.value(QStringLiteral("menuVersion")).toInt();
    for (const QJsonValue& value : items.toArray()) {
        const QJsonObject o = value.toObject();
        const QJsonValue raw = o.value(QStringLiteral("value"));
        // Text or a missing value reads as 0 here, which passes the range and whole-number tests.
        // Only the isDouble test below tells it from a real 0.
        const double number = raw.toDouble();
        // Range first: converting a double outside int32 to int32 is undefined.
        const bool whole32 = number >= std::numeric_limits<std::int32_t>::min() &&
                             number <= std::numeric_limits<std::int32_t>::max() && number == std::trunc(number);
        // 3 and 3.0 pass, 3.5 differs from its truncation, and 3000000000 lies above the int32
        // maximum of 2147483647.
        if (!value.isObject() || !raw.isDouble() || !whole32 || !o.value(QStringLiteral("page")).isDouble()) {
            // The number is the count of items accepted so far, so it is zero-based: a fault in
            // the first item is reported as item 0.
            error =
                QStringLiteral("profile item %1: it needs a page and a whole-number value").arg(profile.items.size());
            return std::nullopt;
        }
        ProfileItem item;
        item.page = o.value(QStringLiteral("page")).toInt();
        // -1 marks an item without an index. Restore finds its menu item by id or Name and page,
        // so such a profile can still be restored.
        item.index = o.value(QStringLiteral("index")).toInt(-1);
        item.name = o.value(QStringLiteral("name")).toString();
        item.id = o.value(QStringLiteral("id")).toString();
        item.value = static_cast<std::int32_t>(number);
        item.title = o.value(QStringLiteral("title")).toString();
        profile.items.append(item);
    }
    return profile;
}

std::optional<Profile> LoadProfile(const QString& path, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    if (file.size() > kMaxProfileBytes) {
        error = QStringLiteral("%1: larger than a profile can be").arg(path);
        return std::nullopt;
    }
    // The read is bounded as well as the size test, so a file that grows in between still brings
    // in at most 4194304 bytes.
    std::optional<Profile> profile = ProfileFromJson(file.read(kMaxProfileBytes), error);
    if (!profile) error = QStringLiteral("%1: %2").arg(path, error);
    return profile;
}

bool SaveWhole(const QString& path, const QByteArray& data, QString& error) {
    QString reason;
    if (ReplaceFileWhole(path, data, &reason)) return true;
    error = QStringLiteral("%1: %2").arg(path, reason);
    return false;
}

// Compares the exact text and resolves nothing: "-" is the standard output, while "./-" is an
// ordinary file name.
bool IsStandardOutput(const QString& path) {
    return path == QLatin1String("-") || path == QLatin1String("/dev/stdout") || path == QLatin1String("/dev/fd/1") ||
           path == QLatin1String("/proc/self/fd/1");
}

// The model comes from the first source that gives a non-empty name. No reply to the model query
// is not a failure, because the device id and then the driver name stand in; only a cut reply ends
// the call. Mechanism and menu version come from the menu already loaded.
PrinterAnswer<Identity> ReadIdentity(PrinterSession& session) {
    Identity identity;
    const TTagSections& globals = session.Menu().GlobalInfos();
    identity.mechanism = globals.SettingCommand;
    identity.menuVersion = globals.MenuVersion;
    // The model query, through the driver data channel whatever the port.
    const QByteArray challenge = MakeModelChallenge();
    std::optional<QByteArray> reply;
    {
        // The inner block limits the lane to this one exchange; reply is declared outside it to
        // outlive the lock.
        const std::unique_lock<std::mutex> lane = session.UsbLane();
        reply =
            RequestThroughDriver(session.Context(), WorkerHexToBytes(ModelQueryCommand(challenge)), kModelReplyBytes);
    }
    // Tested before the name is taken out, since half a name would otherwise be compared with a
    // profile's model and fail to match.
    if (reply && ModelNameIsCut(*reply, challenge)) return NoAnswer::ShortReply;
    if (reply) identity.model = ModelNameFromReply(*reply, challenge).value_or(QString()).trimmed();
    const QString deviceId = DeviceIdOf(session);
    if (identity.model.isEmpty()) identity.model = DeviceIdField(deviceId, QStringLiteral("MDL"));
    if (identity.model.isEmpty()) {
        const std::optional<SpoolerPrinter> printer = session.Context().spooler->GetPrinter(session.Name());
        const QString driver = printer ? printer->driverName : QString();
        // Drops the first word: "Maker X1 Pro" gives "X1 Pro". Without a space indexOf gives -1,
        // so mid starts at 0 and keeps the whole name.
        identity.model = driver.mid(driver.indexOf(QLatin1Char(' ')) + 1);
    }
    identity.serial = DeviceIdField(deviceId, QStringLiteral("SN"));
    if (identity.serial.isEmpty() && session.IsUsb()) {
        // Second source for the serial: the query part of the port name, where "serial=42" after
        // the question mark gives "42". For a port that is not USB the serial stays empty.
        const qsizetype query = session.Port().indexOf(QLatin1Char('?'));
        if (query >= 0)
            identity.serial = QUrlQuery(session.Port().mid(query + 1)).queryItemValue(QStringLiteral("serial"));
    }
    return identity;
}

// Starts with one entry per setting in menu order, fills in the known values, reads the rest in
// one call and merges them back by ref, so the profile keeps the menu's order whatever was known
// before.
std::optional<Profile> TakeProfile(PrinterSession& session, QString& error, const QList<ItemValue>& known) {
    QList<ItemValue> values;
    QList<ItemValue> unknown;
    for (const ItemRef ref : Settings(session.Menu())) {
        values.append({ref, kNoValue});
        for (const ItemValue& k : known)
            if (k.ref == ref && k.value != kNoValue) values.back().value = k.value;
        // A known entry that holds kNoValue does not count as known, so that setting is asked for
        // again.
        if (values.back().value == kNoValue) unknown.append(values.back());
    }
    if (!unknown.isEmpty() && !ReadPageValues(session, unknown, error)) return std::nullopt;
    for (ItemValue& v : values)
        for (const ItemValue& u : unknown)
            if (u.ref == v.ref) v.value = u.value;
    Profile profile;
    profile.printer = session.Name();
    profile.taken = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    const PrinterAnswer<Identity> identity = ReadIdentity(session);
    if (!identity) {
        error = QStringLiteral("printer \"%1\" %2 (the model query)").arg(session.Name(), NoAnswerText(identity.why()));
        return std::nullopt;
    }
    profile.identity = *identity;
    for (const ItemValue& v : values) {
        if (v.value == kNoValue) continue;  // the printer does not know this item
        const TSettingItem item = ItemAt(session.Menu(), v.ref);
        profile.items.append({v.ref.page, v.ref.index, item.Name, ItemId(item) ? IdText(*ItemId(item)) : QString(),
                              v.value, ValueTitle(session.Menu(), v.ref, v.value)});
    }
    return profile;
}

QString SaveRestoreBackup(const Services& services, const Profile& profile, QString& error) {
    const QString folder = services.stateFolder + QStringLiteral("/backups/") + PrinterFileName(profile.printer);
    // The empty state folder is tested first; otherwise the path would begin with "/backups/" and
    // mkpath would try to create it at the root of the file system.
    if (services.stateFolder.isEmpty() || !QDir().mkpath(folder)) {
        error = QStringLiteral("the backup folder %1 cannot be made").arg(folder);
        return {};
    }
    // On Unix this is mode 0700, which keeps other ordinary users out of files that carry the
    // printer's serial number.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Fixed-width UTC fields from year down to millisecond make the order of names the order of
    // time, which the pruning below depends on. Local time would repeat an hour when clocks go
    // back.
    const QString path = QDir(folder).filePath(
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) + QStringLiteral(".json"));
    // Saving comes before pruning, so a failed save leaves the older backups in place.
    if (!SaveWhole(path, QJsonDocument(ProfileJson(profile)).toJson(), error)) return {};
    // Newest first, so the entries from index kKeptBackups on are the oldest. With six files,
    // indexes 0 to 4 stay and the one at index 5 is removed.
    QStringList kept = QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name | QDir::Reversed);
    for (qsizetype i = kKeptBackups; i < kept.size(); ++i) QFile::remove(QDir(folder).filePath(kept.at(i)));
    return path;
}

}  // namespace ps::cli
