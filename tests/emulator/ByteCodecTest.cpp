#include "EmulatorTestSupport.h"

#include "emulator/MenuImage.h"

namespace ps::emu::test {
namespace {

struct ValueCase {
    std::int32_t value;
    int width;
    const char* bytes;
    std::int32_t decoded;  // what the bytes read back as
};

class ItemValueEncoding : public testing::TestWithParam<ValueCase> {};

TEST_P(ItemValueEncoding, EncodesAndDecodesLikeTheProgram) {
    const ValueCase c = GetParam();
    EXPECT_EQ(ToHexText(EncodeItemValue(c.value, c.width)), QLatin1String(c.bytes));
    EXPECT_EQ(DecodeItemValue(Hex(c.bytes)), c.decoded);
}

INSTANTIATE_TEST_SUITE_P(Widths, ItemValueEncoding,
                         testing::Values(ValueCase{-1, 1, "FF", -1}, ValueCase{191, 1, "BF", 191},
                                         ValueCase{-64, 1, "C0", -64}, ValueCase{-5, 2, "05 80", -5},
                                         ValueCase{4660, 2, "34 12", 4660}, ValueCase{-150, 2, "96 80", -150},
                                         ValueCase{66051, 3, "01 02 03", 66051},
                                         ValueCase{0xA00000, 3, "A0 00 00", 0xA00000}));

TEST(ItemValueEncoding, OtherLengthsGiveNoValue) {
    EXPECT_FALSE(DecodeItemValue(QByteArray()).has_value());
    EXPECT_FALSE(DecodeItemValue(Hex("01 02 03 04")).has_value());
    EXPECT_TRUE(EncodeItemValue(5, 4).isEmpty());
}

TEST(HexText, ParsesAndRefuses) {
    EXPECT_EQ(ParseHexText(u"1b 1D\t1e"), Hex("1B 1D 1E"));
    EXPECT_FALSE(ParseHexText(u"1B 1").has_value());
    EXPECT_FALSE(ParseHexText(u"1B ZZ").has_value());
    EXPECT_EQ(ToHexText(Hex("00 0A FF")), QStringLiteral("00 0A FF"));
}

TEST(Crc32, IsTheStandardCrc) {
    EXPECT_EQ(Crc32(QByteArrayView("123456789")), 0xCBF43926u);
}

TEST(MenuImageTest, HeaderAndStreamDescribeTheFile) {
    // Fifty repeats of 33 bytes give 1650, which the header must announce at offset 4.
    const QByteArray menu = QByteArray("[GlobalSettings]\r\nMenuVersion=1\r\n").repeated(50);
    const QByteArray image = MenuImage::Build(menu);
    ASSERT_GT(image.size(), MenuImage::kHeaderSize);
    EXPECT_TRUE(image.startsWith(Hex("4A 5A 01 00")));
    EXPECT_EQ(ReadLe32(image, 4), static_cast<std::uint32_t>(menu.size()));
    EXPECT_EQ(ReadLe32(image, 8), Crc32(menu));
    EXPECT_EQ(Inflate(image.mid(MenuImage::kHeaderSize), menu.size()), menu);
    // The second argument spoils only the stream's readability: an image still comes back, but
    // zlib refuses it.
    EXPECT_FALSE(Inflate(MenuImage::Build(menu, true).mid(MenuImage::kHeaderSize), menu.size()).has_value());
    EXPECT_TRUE(MenuImage::Build(QByteArray()).isEmpty());
}

}  // namespace
}  // namespace ps::emu::test
