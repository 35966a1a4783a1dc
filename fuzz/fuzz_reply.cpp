// The page-reply parser and the single-item decoder on any reply. The input: an item count
// (0 .. 31) and each item's id and width, then the reply bytes.

#include "FuzzCheck.h"

#include "comm/SchemeExchange.h"
#include "menu/GlobalString.h"
#include "menu/IniFile.h"
#include "menu/Scheme.h"
#include "platform/RecordingUi.h"
#include "protocol/Command.h"

using namespace ps;

namespace {

const QByteArray kPrefix("\x1B\x1D\x1E\x05\x03", 5);

bool OneToOne(QByteArrayView valueBytes, std::uint32_t width) {
    if (valueBytes.size() == 2) return width != 1 && valueBytes != QByteArrayView("\x00\x80", 2);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TGlobalString messages = TGlobalString::BuiltIn(TProgramLanguage::plEN);
    fuzz::FuzzInput in(data, size);
    const int count = in.Byte() % 32;
    QString menuText = QStringLiteral("[BaseSection]\nItemCount=%1\n").arg(count);
    QList<std::uint8_t> ids;
    QList<std::uint32_t> widths;
    for (int i = 1; i <= count; ++i) {
        ids.append(in.Byte());
        widths.append(in.Byte() % 5);
        menuText += QStringLiteral("[BaseItem%1]\nGetInstruction=%2\nParameterCount=%3\n")
                        .arg(i, 2, 10, QLatin1Char('0'))
                        .arg(ids.back(), 2, 16, QLatin1Char('0'))
                        .arg(widths.back());
    }
    const QByteArrayView reply = in.Rest();

    // The single-item decoder: a value lies within the reply, and its bytes are its encoding.
    for (std::uint32_t width = 0; width <= 4; ++width) {
        std::int32_t value = 12345;
        const SingleReply outcome = DecodeSingleItemReply(reply, kPrefix, width, value);
        const std::int32_t origin = FindReplyOrigin(reply, kPrefix);
        FUZZ_CHECK((origin < 0) <= (outcome == SingleReply::Invalid));
        if (outcome != SingleReply::Value) {
            FUZZ_CHECK(value == 12345);
            continue;
        }
        const auto length = static_cast<unsigned char>(reply[origin + 7]);
        FUZZ_CHECK(length >= 1 && length <= 3 && origin + 8 + length <= reply.size());
        const QByteArrayView valueBytes = reply.sliced(origin + 8, length);
        if (OneToOne(valueBytes, width)) FUZZ_CHECK(EncodeValue(value, length) == valueBytes);
    }
    FUZZ_CHECK(AlignReplyHead(reply.toByteArray()).size() <= reply.size());

    // The page parser: every value it stores came from an entry of the item's id, and the
    // values, written again as a reply, read back the same.
    TSchemeOptions2 menu(messages);
    const IniFile ini = IniFile::FromText(menuText);
    menu.LoadSettings(&ini);
    SetAllCurrentValues_ForPage(menu, reply, kPageBase);
    const ArrSettingItems& items = *menu.ItemsOfPage(kPageBase);
    FUZZ_CHECK(items.size() == count);
    // Written again, one entry per item in page order, a page of values reads back the same.
    QByteArray again = kPrefix;
    again.append(static_cast<char>(count));
    QList<std::int32_t> expected;
    bool writable = reply.size() > 6;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const std::int32_t v = items[i].ValueCurrent;
        expected.append(v);
        if (reply.size() <= 6) {
            FUZZ_CHECK(v == 0);  // a reply without entries leaves the values as they were
            continue;
        }
        if (v == kNoValue) {
            writable = false;
            continue;
        }
        FUZZ_CHECK(v >= -32767 && v <= 0xFFFFFF);
        FUZZ_CHECK(reply.sliced(6).contains(static_cast<char>(ids[i])));
        if (widths[i] < 1 || widths[i] > 3 || !ValueFitsWidth(v, widths[i])) {
            writable = false;
            continue;
        }
        const QByteArray bytes = EncodeValue(v, widths[i]);
        again.append(static_cast<char>(ids[i]));
        again.append(static_cast<char>(bytes.size()));
        again.append(bytes);
    }
    if (!writable || items.isEmpty()) return 0;
    again.append("\x1B\x1D\x1F", 3);
    SetAllCurrentValues_ForPage(menu, again, kPageBase);
    for (qsizetype i = 0; i < items.size(); ++i) FUZZ_CHECK(items[i].ValueCurrent == expected[i]);
    return 0;
}
