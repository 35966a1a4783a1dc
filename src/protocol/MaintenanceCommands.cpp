#include "protocol/MaintenanceCommands.h"

namespace ps::maintenance {

namespace {

QByteArray Hex(const char* text) {
    return QByteArray::fromHex(text);
}

constexpr int kCountPosition = 20;  // zero-based: the 21st character
constexpr int kSerialPaddingZeros = 8;
constexpr int kLargestCount = 999'999'999;

}  // namespace

QByteArray Cleaning() {
    return Hex("1B1D1E10011B1D1F");
}
QByteArray DeepCleaning() {
    return Hex("1B1D1E10021B1D1F");
}
QByteArray BearingCleaning() {
    return Hex("1B1D1E10061B1D1F");
}
QByteArray HeadChangeStart() {
    return Hex("1B1D1E1113001B1D1F1B1D1E10031B1D1F");
}
QByteArray HeadChangeFinish() {
    return Hex("1B1D1E10071B1D1F");
}
QByteArray HeadChangeAbort() {
    return Hex("1B1D1E10081B1D1F1B1D1E1113011B1D1F");
}
QByteArray BoxChangeStart() {
    return Hex("1B1D1E10051B1D1F");
}
QByteArray BoxChangeFinish(bool variantAOrB) {
    return variantAOrB ? Hex("1B1D1E10071B1D1F") : Hex("1B1D1E10051B1D1F");
}
QByteArray BoxChangeAbort() {
    return Hex("1B1D1E10081B1D1F");
}
QByteArray NozzleCheck(bool mechanismA120) {
    return mechanismA120 ? Hex("1B1D1E1009001B1D1F") : Hex("1B1D1E1009811B1D1F");
}
QByteArray FormFeed() {
    return Hex("0C");
}

QString PadSerialNumber(const QString& serial) {
    return serial.leftJustified(kSerialNumberLength, QLatin1Char(' '));
}

QByteArray HeadChangeFinishWithSerial(const QString& serial16) {
    QByteArray command = Hex("1B1D1E113304");
    for (const QChar c : serial16) command.append(static_cast<char>(c.unicode() & 0xFF));
    command.append(kSerialPaddingZeros, '\0');
    command.append(Hex("1B1D1F"));
    command.append(HeadChangeFinish());
    return command;
}

CleanRecord ParseCleanRecord(const QByteArray& stored) {
    CleanRecord record;
    const qsizetype units = stored.size() / 2;
    record.text.reserve(units);
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(stored[2 * i]) |
                                                    (static_cast<unsigned char>(stored[2 * i + 1]) << 8));
        if (unit == 0) break;
        record.text.append(QChar(unit));
    }
    qsizetype end = kCountPosition;
    while (end < record.text.size() && record.text.at(end) >= QLatin1Char('0') &&
           record.text.at(end) <= QLatin1Char('9'))
        ++end;
    // An implausibly large count (a damaged record) counts 0 as well, so the sums cannot overflow.
    bool ok = false;
    const int count = record.text.mid(kCountPosition, end - kCountPosition).toInt(&ok);
    if (ok && count <= kLargestCount) record.count = count;
    return record;
}

QByteArray CleanRecordBytes(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

QString RecordAfterCleaning(const CleanRecord& before) {
    return before.text.left(kTimeStampLength) + QLatin1Char(' ') + QString::number(before.count + 1);
}

QString RecordAfterDeepCleaning(const CleanRecord& before, const QDateTime& now) {
    // A deep cleaning weighs two: a count of 5 becomes 7.
    return CleanRecordTimeStamp(now) + QLatin1Char(' ') + QString::number(before.count + 2);
}

QString CleanRecordTimeStamp(const QDateTime& time) {
    return time.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
}

}  // namespace ps::maintenance
