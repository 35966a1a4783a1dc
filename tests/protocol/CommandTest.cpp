#include "protocol/Command.h"

#include <gtest/gtest.h>

namespace ps {
namespace {

// Appending one cast value at a time keeps zero bytes, at which a C string would end.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (int v : values) bytes.append(static_cast<char>(v));
    return bytes;
}

// The enter and save instructions already carry the tail; InstructionGetValueClass does not,
// because count, item codes and tail follow it. ReturnPrefix is that same class as bytes.
TTagSections Defaults() {
    TTagSections g;
    g.EnterInstruction = QStringLiteral("1B 1D 1E 05 01 1B 1D 1F");
    g.SaveInstruction = QStringLiteral("1B 1D 1E 05 02 1B 1D 1F");
    g.InstructionTail = QStringLiteral("1B 1D 1F");
    g.InstructionGetValueClass = QStringLiteral("1B 1D 1E 05 03");
    g.ReturnPrefix = Bytes({0x1B, 0x1D, 0x1E, 0x05, 0x03});
    return g;
}

TSettingItem Item(const char* get, const char* set, std::uint32_t width) {
    TSettingItem item;
    item.GetInstruction = QLatin1String(get);
    item.SetInstruction = QLatin1String(set);
    item.nParameterByte = width;
    return item;
}

// WorkerHexToBytes turns the unreadable pair ZZ into 0x00, so later bytes keep their positions,
// while HexString2AnsiString with false drops it. A single last digit is discarded.
TEST(HexParsers, CleaningAndZeroFill) {
    EXPECT_EQ(WorkerHexToBytes(u"1B ZZ 1F"), Bytes({0x1B, 0x00, 0x1F}));
    EXPECT_EQ(HexString2AnsiString(u"1B ZZ 1F", false), Bytes({0x1B, 0x1F}));
    EXPECT_EQ(WorkerHexToBytes(u"1B 1D 1"), Bytes({0x1B, 0x1D}));
    EXPECT_EQ(WorkerHexToBytes(u"1b1d1e0501\t1b1d1f"), WorkerHexToBytes(u"1B 1D 1E 05 01 1B 1D 1F"));
    EXPECT_EQ(WorkerHexToBytes(u"1B1D1E"), Bytes({0x1B, 0x1D, 0x1E}));
    EXPECT_EQ(WorkerHexToBytes(u""), QByteArray());
}

// The strict parser steps two digits and one separator at a time, so a doubled blank puts the next
// pair out of step and throws. One trailing blank is accepted; empty text is not.
TEST(HexParsers, Stride) {
    EXPECT_EQ(StrideHexToBytes(u"1B 1D 1F"), Bytes({0x1B, 0x1D, 0x1F}));
    EXPECT_EQ(StrideHexToBytes(u"1B 1D 1F "), Bytes({0x1B, 0x1D, 0x1F}));
    EXPECT_EQ(StrideHexToBytes(u"ff"), Bytes({0xFF}));
    for (const char16_t* bad : {u"1B  1D", u"1B ZZ", u"", u"1", u"1B 1"}) {
        EXPECT_THROW(StrideHexToBytes(bad), HexConversionError) << QString::fromUtf16(bad).toStdString();
    }
}

TEST(HexParsers, BytesToText) {
    EXPECT_EQ(BytesToText(Bytes({0x1B, 0x1D, 0x1E, 0x00, 0xab})), QStringLiteral("1B1D1E00AB"));
    EXPECT_EQ(BytesToText(QByteArray()), QString());
}

TEST(CommandAssembly, ItemAndPageRead) {
    const TTagSections g = Defaults();
    EXPECT_EQ(BuildItemReadCommand(g, Item("24", "", 1)), QStringLiteral("1B 1D 1E 05 03 01 24 1B 1D 1F"));
    const QList<TSettingItem> page = {Item("24", "", 1), Item("4F", "", 1), Item("50", "", 1)};
    EXPECT_EQ(BuildPageReadCommand(g, page), QStringLiteral("1B 1D 1E 05 03 03 24 4F 50 1B 1D 1F"));
    QList<TSettingItem> eleven(11, Item("2A", "", 1));
    EXPECT_TRUE(BuildPageReadCommand(g, eleven)->startsWith(QStringLiteral("1B 1D 1E 05 03 0b 2A")));
    EXPECT_EQ(BuildPageReadCommand(g, {}), QStringLiteral("1B 1D 1E 05 03 00 1B 1D 1F"));
    // The item count travels in one byte, so 256 items give no command instead of a count wrapped
    // to 00.
    EXPECT_FALSE(BuildPageReadCommand(g, QList<TSettingItem>(256, Item("24", "", 1))).has_value());
    EXPECT_TRUE(BuildPageReadCommand(g, QList<TSettingItem>(255, Item("24", "", 1))).has_value());
}

TEST(CommandAssembly, ItemSetInEveryWidth) {
    const TTagSections g = Defaults();
    // Two bytes go low byte first with the top bit as sign: -5 is 5 plus 0x8000, sent as 05 80.
    // Three bytes go high byte first: 66051 is 0x010203, sent as 01 02 03. Width 0 sends the
    // instruction without a value.
    const struct {
        std::uint32_t width;
        std::int32_t value;
        const char* expected;
    } cases[] = {
        {1, 3, "1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 04 22 03 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F"},
        {1, -1, "1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 04 22 FF 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F"},
        {2, -5, "1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 04 22 05 80 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F"},
        {2, 0x1234, "1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 04 22 34 12 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F"},
        {3, 66051, "1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 04 22 01 02 03 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F"},
        {0, 9, "1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 04 22 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildItemSetCommand(g, Item("24", "  1B 1D 1E 04 22 ", c.width), c.value), QLatin1String(c.expected));
}

TEST(ValueEncoding, RoundTripsAndSpecialCases) {
    EXPECT_EQ(EncodeValue(-1, 1), Bytes({0xFF}));
    EXPECT_EQ(EncodeValue(-5, 2), Bytes({0x05, 0x80}));
    EXPECT_EQ(EncodeValue(66051, 3), Bytes({0x01, 0x02, 0x03}));
    EXPECT_EQ(EncodeValue(1, 4), QByteArray());

    // A single byte counts as negative from 0xC0 upwards: 192 - 256 = -64, while 0xBF stays 191.
    EXPECT_EQ(DecodeValue(Bytes({0xC0}), 1), -64);
    EXPECT_EQ(DecodeValue(Bytes({0xBF}), 1), 191);
    EXPECT_EQ(DecodeValue(Bytes({0x05, 0x80}), 2), -5);
    EXPECT_EQ(DecodeValue(Bytes({0x34, 0x12}), 2), 4660);
    EXPECT_EQ(DecodeValue(Bytes({0x05, 0xFE}), 1), -2);  // a one-byte item answered in two bytes
    EXPECT_EQ(DecodeValue(Bytes({0x01, 0x02, 0x03}), 3), 66051);
    EXPECT_EQ(DecodeValue(Bytes({0xFF, 0xFF, 0xFF}), 3), 0xFFFFFF);
    EXPECT_FALSE(DecodeValue(QByteArray(), 1).has_value());
    EXPECT_FALSE(DecodeValue(Bytes({1, 2, 3, 4}), 3).has_value());

    for (std::uint32_t width : {1u, 2u, 3u}) {
        // These values lie around the limits where a round trip breaks. In one byte, 192 is sent
        // as 0xC0 and comes back as -64, so ValueFitsWidth must refuse it.
        for (std::int32_t v : {-32768, -32767, -65, -64, -1, 0, 1, 191, 192, 255, 32767, 32768, 0xFFFFFF, 0x1000000}) {
            const bool roundTrips = DecodeValue(EncodeValue(v, width), width) == v;
            EXPECT_EQ(ValueFitsWidth(v, width), roundTrips) << "width " << width << " value " << v;
        }
    }
}

TEST(Values, SetCommandsCarryWhatTheirWidthCanHold) {
    struct Case {
        std::int32_t value;
        std::uint32_t width;
        bool fits;
    };
    const Case cases[] = {
        {-129, 1, false},  {-128, 1, true},  {255, 1, true},    {256, 1, false},     {-32768, 2, false},
        {-32767, 2, true}, {32767, 2, true}, {32768, 2, false}, {0xA00000, 3, true}, {123456789, 0, true},
    };
    for (const Case& c : cases) EXPECT_EQ(SetValueFitsWidth(c.value, c.width), c.fits) << c.value << " in " << c.width;
}

TEST(Replies, OriginAlignmentAndSingleItemDecoding) {
    const QByteArray prefix = Defaults().ReturnPrefix;
    const QByteArray reply =
        Bytes({0x00, 0x7F, 0x1B, 0x1D, 0x1E, 0x05, 0x03, 0x01, 0x24, 0x02, 0x05, 0x80, 0x1B, 0x1D, 0x1F});
    EXPECT_EQ(FindReplyOrigin(reply, prefix), 2);
    EXPECT_EQ(FindReplyOrigin(reply.left(6), prefix), -1);
    EXPECT_EQ(AlignReplyHead(reply), reply.mid(2));
    EXPECT_EQ(AlignReplyHead(Bytes({1, 2})), Bytes({1, 2}));

    std::int32_t value = 99;
    EXPECT_EQ(DecodeSingleItemReply(reply, prefix, 2, value), SingleReply::Value);
    EXPECT_EQ(value, -5);

    // a prefix of another length moves nothing but the origin
    QByteArray shortPrefixReply = reply;
    value = 0;
    EXPECT_EQ(DecodeSingleItemReply(shortPrefixReply, Bytes({0x1B, 0x1D, 0x1E}), 2, value), SingleReply::Value);
    EXPECT_EQ(value, -5);

    const struct {
        QByteArray reply;
        SingleReply expected;
    } cases[] = {
        {Bytes({0x1B, 0x1D, 0x1E, 0x05, 0x03, 0x01, 0x24, 0x04, 1, 2, 3, 4}), SingleReply::NoValue},
        {Bytes({0x1B, 0x1D, 0x1E, 0x05, 0x03, 0x01, 0x24, 0x00}), SingleReply::NoValue},
        {Bytes({0x1B, 0x1D, 0x1E, 0x05, 0x03, 0x01, 0x24, 0x03, 1}), SingleReply::Short},
        {Bytes({0x1B, 0x1D, 0x1E, 0x05, 0x03, 0x01, 0x24}), SingleReply::Short},
        {Bytes({0x1B, 0x1D, 0x1E, 0x05, 0x03, 0x00, 0x1B, 0x1D, 0x1F}), SingleReply::NoValue},
        {Bytes({0x1B, 0x1D, 0x1E, 0x05, 0x04, 0x01, 0x24, 0x01, 0x05}), SingleReply::Invalid},
        {QByteArray(), SingleReply::Invalid},
    };
    for (const auto& c : cases) {
        value = 77;
        EXPECT_EQ(DecodeSingleItemReply(c.reply, prefix, 1, value), c.expected) << c.reply.toHex().toStdString();
        EXPECT_EQ(value, 77);
    }
}

// A reply is matched to its request: an item read's reply carries the item's id, a page read's
// entries the page's ids in the order asked (a late reply to another request is not taken).
TEST(Replies, AReplyToAnotherRequestIsToldApart) {
    const QByteArray prefix = Bytes({0x1B, 0x1D, 0x1E, 0x05, 0x03});
    std::int32_t value = 77;
    const QByteArray itemReply = Bytes({0x1B, 0x1D, 0x1E, 0x05, 0x03, 0x01, 0x27, 0x01, 0x01, 0x1B, 0x1D, 0x1F});
    EXPECT_EQ(DecodeSingleItemReply(itemReply, prefix, 1, value, 0x27), SingleReply::Value);
    EXPECT_EQ(value, 1);
    value = 77;
    // the reply to an earlier page read whose first entry is item 60
    const QByteArray pageReply = Bytes(
        {0x1B, 0x1D, 0x1E, 0x05, 0x03, 0x03, 0x60, 0x01, 0x00, 0x27, 0x01, 0x01, 0x28, 0x01, 0x02, 0x1B, 0x1D, 0x1F});
    EXPECT_EQ(DecodeSingleItemReply(pageReply, prefix, 1, value, 0x27), SingleReply::OtherItem);
    EXPECT_EQ(value, 77);

    const auto items = [](std::initializer_list<const char*> ids) {
        QList<TSettingItem> list;
        for (const char* id : ids) {
            TSettingItem item;
            item.GetInstruction = QString::fromLatin1(id);
            list.append(item);
        }
        return list;
    };
    EXPECT_TRUE(PageReplyAnswers(pageReply, items({"60", "27", "28"})));
    EXPECT_TRUE(PageReplyAnswers(pageReply, items({"60", "61", "27", "28"})));  // 61 unknown to the printer
    EXPECT_FALSE(PageReplyAnswers(pageReply, items({"27", "60", "28"})));       // out of order
    EXPECT_FALSE(PageReplyAnswers(pageReply, items({"30", "31"})));             // another page's
    EXPECT_TRUE(PageReplyAnswers(Bytes({0x1B, 0x1D, 0x1E, 0x05, 0x03, 0x00}), items({"30"})));
}

}  // namespace
}  // namespace ps
