/*
 * Pins the bytes of the cleaning, head change, box change and nozzle check commands, the padding
 * of the serial number, and the cleaning record with its date and count. A record is stored as
 * UTF-16 bytes, parsed into text and count, and turned into a new text after a normal or a deep
 * cleaning.
 */
#include "protocol/MaintenanceCommands.h"

#include <gtest/gtest.h>

namespace ps::maintenance {
namespace {

QByteArray Hex(const char* text) {
    return QByteArray::fromHex(text);
}

TEST(MaintenanceCommands, EveryCommandIsItsFramedBytes) {
    struct Case {
        QByteArray command;
        const char* bytes;
    };
    // Some steps share bytes: BoxChangeFinish(true) equals HeadChangeFinish(), while
    // BoxChangeFinish(false) repeats BoxChangeStart(). Head change start and abort are two frames
    // in one array, with the 11 13 frame first at the start and last at the abort.
    const Case cases[] = {
        {Cleaning(), "1B1D1E10011B1D1F"},
        {DeepCleaning(), "1B1D1E10021B1D1F"},
        {HeadChangeStart(), "1B1D1E1113001B1D1F1B1D1E10031B1D1F"},
        {BoxChangeStart(), "1B1D1E10051B1D1F"},
        {BearingCleaning(), "1B1D1E10061B1D1F"},
        {HeadChangeFinish(), "1B1D1E10071B1D1F"},
        {BoxChangeFinish(true), "1B1D1E10071B1D1F"},
        {BoxChangeFinish(false), "1B1D1E10051B1D1F"},
        {HeadChangeAbort(), "1B1D1E10081B1D1F1B1D1E1113011B1D1F"},
        {BoxChangeAbort(), "1B1D1E10081B1D1F"},
        {NozzleCheck(), "1B1D1E1009811B1D1F"},
        {NozzleCheck(true), "1B1D1E1009001B1D1F"},
        {FormFeed(), "0C"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.command, Hex(c.bytes)) << c.bytes;
    EXPECT_EQ(HeadChangeStart().size(), 17);
}

TEST(MaintenanceCommands, SerialNumberGoesOutPaddedWithBlanksAndZeros) {
    const QString serial = PadSerialNumber(QStringLiteral("AB12CD34EF56"));
    EXPECT_EQ(serial, QStringLiteral("AB12CD34EF56    "));
    const QByteArray command = HeadChangeFinishWithSerial(serial);
    // 6 bytes of head and command, 16 of serial, 8 zeros and 3 of tail make the first frame; the
    // 8-byte finish frame follows: 33 + 8 = 41.
    EXPECT_EQ(command.size(), 41);
    EXPECT_EQ(command, Hex("1B1D1E113304") + QByteArray("AB12CD34EF56    ") + QByteArray(8, '\0') + Hex("1B1D1F") +
                           Hex("1B1D1E10071B1D1F"));
    // A longer number is left as it is (the caller refuses it).
    EXPECT_EQ(PadSerialNumber(QStringLiteral("0123456789ABCDEFG")).size(), 17);
}

TEST(CleanRecord, CountAndUpdates) {
    struct Case {
        const char* stored;
        int count;
        const char* afterCleaning;
    };
    // A count that is missing, not a number or too large reads as 0, so the next cleaning writes 1
    // and the date stays. An empty record has no date, which leaves only the blank and the 1.
    const Case cases[] = {
        {"2024/05/01 10:00:00 3", 3, "2024/05/01 10:00:00 4"},
        {"2024/05/01 10:00:00 9", 9, "2024/05/01 10:00:00 10"},
        {"2024/05/01 10:00:00 10", 10, "2024/05/01 10:00:00 11"},
        {"2024/05/01 10:00:00 x", 0, "2024/05/01 10:00:00 1"},
        {"2024/05/01 10:00:00", 0, "2024/05/01 10:00:00 1"},
        {"", 0, " 1"},
        {"2024/05/01 10:00:00 99999999999", 0, "2024/05/01 10:00:00 1"},  // damaged: no overflow
    };
    for (const Case& c : cases) {
        const CleanRecord record = ParseCleanRecord(CleanRecordBytes(QString::fromLatin1(c.stored)));
        EXPECT_EQ(record.text, QString::fromLatin1(c.stored));
        EXPECT_EQ(record.count, c.count) << c.stored;
        EXPECT_EQ(RecordAfterCleaning(record), QString::fromLatin1(c.afterCleaning)) << c.stored;
    }
    const CleanRecord three = ParseCleanRecord(CleanRecordBytes(QStringLiteral("2024/05/01 10:00:00 3")));
    // A deep cleaning replaces the date and takes the count from 3 to 5, whereas a normal one
    // keeps the date and adds 1.
    EXPECT_EQ(RecordAfterDeepCleaning(three, QDateTime(QDate(2026, 12, 16), QTime(9, 5, 7))),
              QStringLiteral("2026/12/16 09:05:07 5"));
}

TEST(CleanRecord, StoredFormIsUtf16WithoutTerminatorAndReadingStopsAtAZero) {
    // The length is given because the text holds zero bytes, and the literal is split so that \0
    // and 2 do not merge into one octal escape.
    EXPECT_EQ(CleanRecordBytes(QStringLiteral("1 2")), QByteArray("1\0 \0"
                                                                  "2\0",
                                                                  6));
    QByteArray stored = CleanRecordBytes(QStringLiteral("2024/05/01 10:00:00 7"));
    stored += QByteArray(
        "\0\0"
        "9\0",
        4);         // a zero character ends the text
    stored += 'X';  // an odd last byte is no character
    EXPECT_EQ(ParseCleanRecord(stored).text, QStringLiteral("2024/05/01 10:00:00 7"));
    EXPECT_EQ(ParseCleanRecord(stored).count, 7);
}

}  // namespace
}  // namespace ps::maintenance
