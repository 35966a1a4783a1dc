#include "protocol/CardGroupCommands.h"

#include "protocol/Command.h"

#include <QLatin1Char>

#include <cmath>

namespace ps::cardgroup {

namespace {

const QByteArray kFrameHead("\x1B\x1D\x1E", 3);
const QByteArray kFrameTail("\x1B\x1D\x1F", 3);

QByteArray Framed(const QByteArray& body) {
    return kFrameHead + body + kFrameTail;
}

// Setting mode around the set commands, so that the printer keeps the new values.
const QByteArray kEnterCommand = Framed(QByteArray("\x05\x01", 2));
const QByteArray kSaveCommand = Framed(QByteArray("\x05\x02", 2));

const QByteArray kSetTopOfForm("\x04\x13", 2);
// The explicit size is needed because the text begins with a zero byte, which would otherwise end
// it at once and leave an empty array.
const QByteArray kSetPageLength("\x00\x1A", 2);
const QByteArray kSetLeftMargin("\x00\x0B", 2);
const QByteArray kSetCopyMode("\x00\x10", 2);
// Item 4E holds the result afterwards.
const QByteArray kMeasurePageLength("\x00\x1B\x00\x00", 4);

const QByteArray kReadValues("\x05\x03", 2);
constexpr char kIdTopOfForm = '\x4B';
constexpr char kIdLeftMargin = '\x0A';
constexpr char kIdCopyMode = '\x0F';
constexpr char kIdPageLength = '\x4D';
constexpr char kIdMeasuredPageLength = '\x4E';

// Six bytes (frame head, 05 03, count) come before the first entry, and each entry puts id and
// length before its value. The two-byte top of form is thus at 8 and the left margin at 8 + 2 + 2
// = 12. Changing the order in ReadRequest means changing these offsets as well.
constexpr qsizetype kTopOfFormAt = 8;
constexpr qsizetype kLeftMarginAt = 12;
constexpr qsizetype kCopyModeAt = 15;
constexpr qsizetype kPageLengthAt = 18;
constexpr qsizetype kMeasuredAt = 8;

constexpr unsigned kCopyModeAutomatic = 7;  // on the wire; the list shows it first

constexpr double kMillimetresPerInch = 25.4;
constexpr double kSixtiethsPerInch = 60.0;
constexpr double kLongestPageLength = 32767.0;

unsigned ByteAt(QByteArrayView bytes, qsizetype i) {
    return static_cast<unsigned char>(bytes[i]);
}

bool Holds(QByteArrayView bytes, qsizetype offset, qsizetype count) {
    return offset + count <= bytes.size();
}

bool Usable(QByteArrayView reply) {
    return reply.size() >= kLeastReply && reply.startsWith(kFrameHead);
}

unsigned LowHighAt(QByteArrayView bytes, qsizetype i) {
    return ByteAt(bytes, i) | (ByteAt(bytes, i + 1) << 8);
}

QByteArray LowHigh(std::uint16_t value) {
    QByteArray bytes;
    bytes.append(static_cast<char>(value & 0xFF));
    bytes.append(static_cast<char>(value >> 8));
    return bytes;
}

// The copy-mode list shows automatic first, then 1 to 7 layers (0 to 6 on the wire).
char CopyModeByte(int entry) {
    return static_cast<char>(entry == 0 ? kCopyModeAutomatic : static_cast<unsigned>(entry - 1));
}
int CopyModeEntry(unsigned byte) {
    return byte == kCopyModeAutomatic ? 0 : static_cast<int>(byte) + 1;
}

}  // namespace

QByteArray ReadRequest(bool withPageLength) {
    QByteArray body = kReadValues;
    // The count must equal the number of ids appended below.
    body.append(static_cast<char>(withPageLength ? 4 : 3));
    body.append(kIdTopOfForm);
    body.append(kIdLeftMargin);
    body.append(kIdCopyMode);
    if (withPageLength) body.append(kIdPageLength);
    return Framed(body);
}

// Locates values by offset alone, without comparing ids or length bytes, so withPageLength has to
// match the flag given to ReadRequest. A truncated reply still yields the values that fit.
Values DecodeReply(QByteArrayView reply, bool withPageLength) {
    Values values;
    if (!Usable(reply)) return values;
    // The top of form is sign and magnitude: bit 15 marks a place above the designed position.
    if (Holds(reply, kTopOfFormAt, 2)) values.topOfForm = DecodeValue(reply.sliced(kTopOfFormAt, 2), 2);
    if (Holds(reply, kLeftMarginAt, 1)) values.leftMargin = static_cast<int>(ByteAt(reply, kLeftMarginAt));
    if (Holds(reply, kCopyModeAt, 1)) values.copyModeEntry = CopyModeEntry(ByteAt(reply, kCopyModeAt));
    if (withPageLength && Holds(reply, kPageLengthAt, 2))
        values.pageLength = static_cast<std::int16_t>(LowHighAt(reply, kPageLengthAt));
    return values;
}

QByteArray SetCommand(const Values& values) {
    QByteArray command = kEnterCommand;
    // Sign and magnitude, unlike the page length below, which goes out in two's complement: -19 is
    // sent as 13 80. Ranges are not checked here, and with no value present the command is just
    // enter and save.
    if (values.topOfForm) command += Framed(kSetTopOfForm + EncodeValue(*values.topOfForm, 2));
    if (values.pageLength) command += Framed(kSetPageLength + LowHigh(static_cast<std::uint16_t>(*values.pageLength)));
    if (values.leftMargin) command += Framed(kSetLeftMargin + QByteArray(1, static_cast<char>(*values.leftMargin)));
    if (values.copyModeEntry) command += Framed(kSetCopyMode + QByteArray(1, CopyModeByte(*values.copyModeEntry)));
    return command + kSaveCommand;
}

QByteArray MeasureCommand() {
    return Framed(kMeasurePageLength);
}

QByteArray MeasuredLengthRequest() {
    QByteArray body = kReadValues;
    body.append('\x01');
    body.append(kIdMeasuredPageLength);
    return Framed(body);
}

std::optional<std::uint16_t> DecodeMeasuredLength(QByteArrayView reply) {
    if (!Usable(reply) || !Holds(reply, kMeasuredAt, 2)) return std::nullopt;
    return static_cast<std::uint16_t>(LowHighAt(reply, kMeasuredAt));
}

PageLengthEntry PageLengthFromText(const QString& millimetres) {
    bool isNumber = false;
    const double mm = millimetres.toDouble(&isNumber);
    if (!isNumber || !std::isfinite(mm)) return {};
    // Valid but without a length, so the caller can tell "leave it out" from a refused entry. This
    // also takes in small negatives such as -0.5.
    if (std::abs(mm) <= 1.0) return {true, std::nullopt};
    const auto single = static_cast<float>(mm);
    // 90 mm gives 212.6 and so 213 sixtieths.
    const double sixtieths = std::nearbyint(static_cast<double>(single) / kMillimetresPerInch * kSixtiethsPerInch);
    // Refused rather than sent wrapped.
    if (!(sixtieths >= 0.0 && sixtieths <= kLongestPageLength)) return {};
    return {true, static_cast<std::uint16_t>(sixtieths)};
}

QString MillimetresText(double sixtieths) {
    const double mm = std::nearbyint(sixtieths / kSixtiethsPerInch * kMillimetresPerInch);
    // The sign is written apart so that the zero padding applies to the digits only: -12 sixtieths
    // gives "-05.0". A length that rounds to zero gets no minus sign.
    return (mm < 0 ? QStringLiteral("-") : QString()) +
           QStringLiteral("%1.0").arg(std::abs(mm), 2, 'f', 0, QLatin1Char('0'));
}

}  // namespace ps::cardgroup
