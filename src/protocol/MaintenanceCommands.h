#pragma once

// The ink maintenance commands (every one a complete framed command, sent as it stands), the
// status bytes a USB printer reports around them, and the clean record: the printer-data value
// "TimeData" that counts the cleanings, UTF-16 text of a 19-character time stamp, a blank and
// a decimal count. Everything here is pure: no I/O.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>

namespace ps::maintenance {

// Status bytes (USB ports only).
inline constexpr std::uint8_t kStatusBusy = 0x1F;
inline constexpr std::uint8_t kStatusNoInkBox = 0x39;
inline constexpr std::uint8_t kStatusCleaning = 0x2A;
inline constexpr std::uint8_t kStatusHeadChange = 0x2C;
inline constexpr std::uint8_t kStatusBoxChange = 0x2E;

QByteArray Cleaning();
QByteArray DeepCleaning();
QByteArray BearingCleaning();
QByteArray HeadChangeStart();
QByteArray HeadChangeFinish();
QByteArray HeadChangeAbort();
QByteArray BoxChangeStart();
// Variants A and B finish with 10 07, every other variant with 10 05.
QByteArray BoxChangeFinish(bool variantAOrB);
QByteArray BoxChangeAbort();
// 10 09 81; mechanism A120 takes 10 09 00.
QByteArray NozzleCheck(bool mechanismA120 = false);
QByteArray FormFeed();

// The serial number as the printer takes it: exactly 16 characters.
inline constexpr int kSerialNumberLength = 16;
// The head serial number blank-padded to 16 characters; unchanged when it is longer.
QString PadSerialNumber(const QString& serial);
// 11 33 04, the low bytes of the 16 characters' UTF-16 code units, eight zero bytes, then the
// head change finish. The serial number must be 16 characters long (PadSerialNumber).
QByteArray HeadChangeFinishWithSerial(const QString& serial16);

// The clean record as read: the text up to its first zero character, and the count.
struct CleanRecord {
    QString text;
    int count = 0;
};
inline constexpr int kTimeStampLength = 19;
// Decodes the stored UTF-16 LE bytes. The count is the decimal number from the 21st character
// on; a record without one there counts 0.
CleanRecord ParseCleanRecord(const QByteArray& stored);
// The stored form: UTF-16 LE code units, no terminating zero.
QByteArray CleanRecordBytes(const QString& text);
// The record after a cleaning: the old time stamp (the first 19 characters as read), a blank,
// the count plus one.
QString RecordAfterCleaning(const CleanRecord& before);
// The record after a deep cleaning: a new time stamp, a blank, the count plus two.
QString RecordAfterDeepCleaning(const CleanRecord& before, const QDateTime& now);
// "yyyy/mm/dd hh:nn:ss".
QString CleanRecordTimeStamp(const QDateTime& time);

}  // namespace ps::maintenance
