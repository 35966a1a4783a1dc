#include "emulator/StateFile.h"

#include "base/WholeFile.h"
#include "emulator/ByteCodec.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

namespace ps::emu {

namespace {

// JSON keys must be strings, so each id is written as the hex text of a one-byte array. JsonToMap
// relies on this and refuses a key that does not parse back to exactly one byte.
QJsonObject MapToJson(const std::map<std::uint8_t, std::int32_t>& map) {
    QJsonObject out;
    for (const auto& [id, value] : map) out.insert(ToHexText(QByteArray(1, static_cast<char>(id))), value);
    return out;
}

// A present object replaces the map instead of merging into it: ids the file does not name are
// gone afterwards. The result is built aside, so a bad entry leaves the map untouched.
bool JsonToMap(const QJsonValue& v, std::map<std::uint8_t, std::int32_t>& map) {
    if (v.isUndefined()) return true;
    if (!v.isObject()) return false;
    std::map<std::uint8_t, std::int32_t> result;
    const QJsonObject obj = v.toObject();
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const auto key = ParseHexText(it.key());
        if (!key || key->size() != 1 || !it.value().isDouble()) return false;
        const double d = it.value().toDouble();
        // The range test must come before the cast, because converting a double outside the int32
        // range is undefined. A fraction is cut off here: 2.7 is stored as 2.
        if (d < std::numeric_limits<std::int32_t>::min() || d > std::numeric_limits<std::int32_t>::max()) return false;
        result[static_cast<std::uint8_t>(key->at(0))] = static_cast<std::int32_t>(d);
    }
    map = std::move(result);
    return true;
}

// Reads an integer field in [lo, hi]; a missing field leaves target unchanged.
template <typename T>
bool ReadInt(const QJsonObject& obj, const char* key, T& target, double lo, double hi) {
    const QJsonValue v = obj.value(QLatin1String(key));
    if (v.isUndefined()) return true;
    if (!v.isDouble()) return false;
    const double d = v.toDouble();
    // The bounds are tested first, which keeps the int64 cast defined. The round trip then refuses
    // fractions: 12.5 becomes 12, and 12.0 differs from 12.5. The limits passed in must also fit
    // T.
    if (d < lo || d > hi || d != static_cast<double>(static_cast<std::int64_t>(d))) return false;
    target = static_cast<T>(d);
    return true;
}

bool ReadBool(const QJsonObject& obj, const char* key, bool& target) {
    const QJsonValue v = obj.value(QLatin1String(key));
    if (v.isUndefined()) return true;
    if (!v.isBool()) return false;
    target = v.toBool();
    return true;
}

// The result is false in each case, so a caller can report and leave in one return statement;
// error may be null.
bool Fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

}  // namespace

bool StateFile::Save(const QString& path, const PrinterState& s, std::int64_t clockOffsetSeconds, QString* error) {
    QJsonObject obj;
    obj.insert(QStringLiteral("values"), MapToJson(s.values));
    obj.insert(QStringLiteral("alignment"), MapToJson(s.alignment));
    obj.insert(QStringLiteral("verticalAdjust"), s.verticalAdjust);
    QJsonArray feed;
    // Load accepts this array only with the same number of elements, so the size of
    // feedPerDistance is part of the file format.
    for (const std::uint8_t f : s.feedPerDistance) feed.append(f);
    obj.insert(QStringLiteral("feedPerDistance"), feed);
    obj.insert(QStringLiteral("dryingTime"), s.dryingTime);
    // A double holds whole numbers exactly up to 2^53, so counters up to 4294967295, the limit in
    // Load, survive the round trip.
    obj.insert(QStringLiteral("totalPages"), static_cast<double>(s.totalPages));
    obj.insert(QStringLiteral("cartridgePages"), static_cast<double>(s.cartridgePages));
    obj.insert(QStringLiteral("inkLevelPercent"), s.inkLevelPercent);
    obj.insert(QStringLiteral("inkBoxPresent"), s.inkBoxPresent);
    obj.insert(QStringLiteral("clockOffsetSeconds"), static_cast<double>(clockOffsetSeconds));
    obj.insert(QStringLiteral("screenLocked"), s.screenLocked);
    obj.insert(QStringLiteral("paperBoxLocked"), s.paperBoxLocked);
    obj.insert(QStringLiteral("printStartPosition"), s.printStartPosition);
    obj.insert(QStringLiteral("tearOffDistance"), s.tearOffDistance);
    obj.insert(QStringLiteral("headSerial"), ToHexText(s.headSerial));

    QString why;
    if (!ReplaceFileWhole(path, QJsonDocument(obj).toJson(QJsonDocument::Indented), &why)) return Fail(error, why);
    return true;
}

bool StateFile::Load(const QString& path, PrinterState& state, std::int64_t& clockOffsetSeconds, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return Fail(error, file.errorString());
    if (file.size() > kMaxFileSize) return Fail(error, QStringLiteral("state file too large"));
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (bytes.size() > kMaxFileSize) return Fail(error, QStringLiteral("state file too large"));
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (!doc.isObject())
        return Fail(error, QStringLiteral("state file is not a JSON object: ") + parseError.errorString());
    const QJsonObject obj = doc.object();

    PrinterState s = state;  // applied only when everything is valid
    std::int64_t offset = clockOffsetSeconds;
    bool ok = JsonToMap(obj.value(QStringLiteral("values")), s.values) &&
              JsonToMap(obj.value(QStringLiteral("alignment")), s.alignment) &&
              ReadInt(obj, "verticalAdjust", s.verticalAdjust, -32768, 32767) &&
              ReadInt(obj, "dryingTime", s.dryingTime, 0, 65535) &&
              ReadInt(obj, "totalPages", s.totalPages, 0, 4294967295.0) &&
              ReadInt(obj, "cartridgePages", s.cartridgePages, 0, 4294967295.0) &&
              ReadInt(obj, "inkLevelPercent", s.inkLevelPercent, 0, 100) &&
              ReadBool(obj, "inkBoxPresent", s.inkBoxPresent) &&
              ReadInt(obj, "clockOffsetSeconds", offset, -4294967296.0, 4294967296.0) &&
              ReadBool(obj, "screenLocked", s.screenLocked) && ReadBool(obj, "paperBoxLocked", s.paperBoxLocked) &&
              ReadInt(obj, "printStartPosition", s.printStartPosition, 0, 65535) &&
              ReadInt(obj, "tearOffDistance", s.tearOffDistance, 0, 65535);
    if (ok) {
        const QJsonValue feed = obj.value(QStringLiteral("feedPerDistance"));
        if (!feed.isUndefined()) {
            const QJsonArray arr = feed.toArray();
            if (!feed.isArray() || arr.size() != static_cast<qsizetype>(s.feedPerDistance.size())) ok = false;
            for (qsizetype i = 0; ok && i < arr.size(); ++i) {
                const double d = arr.at(i).toDouble(-1);
                if (!arr.at(i).isDouble() || d < 0 || d > 255)
                    ok = false;
                else
                    s.feedPerDistance[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(d);
            }
        }
        const QJsonValue serial = obj.value(QStringLiteral("headSerial"));
        if (ok && !serial.isUndefined()) {
            const auto bytes16 = serial.isString() ? ParseHexText(serial.toString()) : std::nullopt;
            if (!bytes16 || bytes16->size() > 16)
                ok = false;
            else
                s.headSerial = *bytes16;
        }
    }
    if (!ok) return Fail(error, QStringLiteral("state file holds a value of the wrong kind or range"));
    state = std::move(s);
    clockOffsetSeconds = offset;
    return true;
}

}  // namespace ps::emu
