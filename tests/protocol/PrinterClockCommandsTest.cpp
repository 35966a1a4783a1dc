/*
 * Checks the path of the printer's clock value: a local date and time becomes a 32-bit count of
 * seconds with the zone offset already added, the set command sends it low byte first, a reply
 * gives it back, and ClockText shows it without further conversion. Times that do not fit, and
 * replies that are short or belong to another command, give no value.
 */
#include "protocol/PrinterClockCommands.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace ps::printerclock {
namespace {

QByteArray Hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

const QDateTime kNewYear2024Utc(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc());

TEST(PrinterClockCommands, ReadRequest) {
    EXPECT_EQ(ReadRequest(), Hex("1B 1D 1E 12 0E 1B 1D 1F"));
}

TEST(PrinterClockCommands, SetCommandCarriesTheValueLowByteFirstAndRestarts) {
    // The 12-byte frame holding the value comes first, then an 8-byte one, 20 bytes in one array.
    EXPECT_EQ(SetCommand(0x65927100u), Hex("1B 1D 1E 10 1D 00 71 92 65 1B 1D 1F 1B 1D 1E 11 01 1B 1D 1F"));
    EXPECT_EQ(SetCommand(0x65927100u).size(), 20);
}

struct ZoneCase {
    const char* zone;
    QDateTime utc;
    qint64 offsetSeconds;  // local time - UTC at that moment
};

class ClockValueInZone : public testing::TestWithParam<ZoneCase> {};

// The printer shows local time: UTC plus the zone's whole offset at that moment, half and quarter
// hours and daylight saving included.
TEST_P(ClockValueInZone, IsUtcPlusTheWholeOffset) {
    const ZoneCase& c = GetParam();
    const QTimeZone zone(c.zone);
    // Zone data depends on the machine, so a missing zone stops the test here with its name
    // instead of giving a misleading time below.
    ASSERT_TRUE(zone.isValid()) << c.zone;
    const QDateTime local = c.utc.toTimeZone(zone);
    const std::optional<std::uint32_t> value = ClockValueFor(local);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, c.utc.toSecsSinceEpoch() + c.offsetSeconds) << c.zone;
    // And the printer then shows the local wall clock.
    EXPECT_EQ(ClockText(*value), local.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"))) << c.zone;
}

// Adelaide's offset changes with the season: 37800 seconds in January, 34200 in July. A fixed
// offset per zone would pass only one of its two cases.
INSTANTIATE_TEST_SUITE_P(
    Zones, ClockValueInZone,
    testing::Values(ZoneCase{"UTC", kNewYear2024Utc, 0}, ZoneCase{"Asia/Shanghai", kNewYear2024Utc, 8 * 3600},
                    ZoneCase{"Asia/Kolkata", kNewYear2024Utc, 5 * 3600 + 1800},
                    ZoneCase{"Asia/Kathmandu", kNewYear2024Utc, 5 * 3600 + 2700},
                    // Adelaide in January: 9:30 plus an hour of daylight saving.
                    ZoneCase{"Australia/Adelaide", kNewYear2024Utc, 10 * 3600 + 1800},
                    ZoneCase{"Australia/Adelaide", QDateTime(QDate(2024, 7, 1), QTime(0, 0), QTimeZone::utc()),
                             9 * 3600 + 1800},
                    ZoneCase{"America/St_Johns", kNewYear2024Utc, -(3 * 3600 + 1800)},
                    ZoneCase{"Europe/Berlin", QDateTime(QDate(2024, 7, 1), QTime(12, 0), QTimeZone::utc()), 2 * 3600}));

TEST(PrinterClockCommands, SetInUtcPlus8OnNewYear2024) {
    const std::optional<std::uint32_t> value = ClockValueFor(kNewYear2024Utc.toTimeZone(QTimeZone("Asia/Shanghai")));
    ASSERT_TRUE(value.has_value());
    // 1704067200 seconds for midnight UTC plus 28800 for eight hours, which is 0x65927100.
    EXPECT_EQ(*value, 1704096000u);
    EXPECT_EQ(SetCommand(*value).mid(5, 4), Hex("00 71 92 65"));
}

TEST(PrinterClockCommands, ValuesOutsideThe32BitsAreRefused) {
    // An hour before 1970 would be -3600, the unsigned 32-bit count ends in February 2106, and a
    // default QDateTime is invalid; each gives no value instead of wrapping.
    EXPECT_FALSE(ClockValueFor(QDateTime(QDate(1969, 12, 31), QTime(23, 0), QTimeZone::utc())).has_value());
    EXPECT_FALSE(ClockValueFor(QDateTime(QDate(2106, 3, 1), QTime(0, 0), QTimeZone::utc())).has_value());
    EXPECT_FALSE(ClockValueFor(QDateTime()).has_value());
}

struct ReplyCase {
    const char* name;
    QByteArray reply;
    std::optional<std::uint32_t> value;
};

class ClockReply : public testing::TestWithParam<ReplyCase> {};

TEST_P(ClockReply, Decodes) {
    EXPECT_EQ(DecodeReply(GetParam().reply), GetParam().value) << GetParam().name;
}

// Only the four bytes after the command are needed, so the tail may be cut or absent, as in
// "highest"; eight bytes in total are one too few.
INSTANTIATE_TEST_SUITE_P(
    Replies, ClockReply,
    testing::Values(ReplyCase{"whole", Hex("1B 1D 1E 12 0E 00 71 92 65 1B"), 0x65927100u},
                    ReplyCase{"highest", Hex("1B 1D 1E 12 0E FF FF FF FF"), 0xFFFFFFFFu},
                    ReplyCase{"one byte short", Hex("1B 1D 1E 12 0E 00 71 92"), std::nullopt},
                    ReplyCase{"empty", QByteArray(), std::nullopt},
                    ReplyCase{"other command", Hex("1B 1D 1E 12 0F 00 71 92 65 1B"), std::nullopt},
                    ReplyCase{"no frame head", Hex("00 00 00 12 0E 00 71 92 65 1B"), std::nullopt}),
    [](const testing::TestParamInfo<ReplyCase>& param) {
        // GoogleTest accepts only letters, digits and underscores in these names, so the blanks of
        // a case name are replaced. The names must also stay unique.
        return QString::fromLatin1(param.param.name).replace(QLatin1Char(' '), QLatin1Char('_')).toStdString();
    });

TEST(PrinterClockCommands, ClockTextIsTheValueWithoutConversion) {
    // The offset is already inside the value, so converting to local time again would count it
    // twice.
    EXPECT_EQ(ClockText(0x65927100u), QStringLiteral("2024/01/01 08:00:00"));
    EXPECT_EQ(ClockText(0), QStringLiteral("1970/01/01 00:00:00"));
}

}  // namespace
}  // namespace ps::printerclock
