#include "protocol/FeedPrecisionCommands.h"

#include "menu/HexText.h"
#include "protocol/Command.h"
#include "protocol/Mechanisms.h"

namespace ps::feedprecision {

namespace {

constexpr char kHead[] = "\x1B\x1D\x1E";
constexpr char kTail[] = "\x1B\x1D\x1F";
constexpr qsizetype kValueByte = 6;
// One byte further on than in the other form, just as the A120 read text is longer by its distance
// byte.
constexpr qsizetype kA120ValueByte = 7;
constexpr int kLargestPositive = 200;

QString TwoDigits(int value) {
    return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

bool IsA120(const QString& mechanism) {
    return MechanismOf(mechanism).feedPerDistance;
}

QByteArray FrameInstruction(QStringView instContext) {
    QString digits = instContext.toString();
    digits.remove(QLatin1Char(' '));
    QByteArray frame(kHead, 3);
    for (qsizetype i = 0; 2 * i + 1 < digits.size(); ++i) {
        const int high = HexDigitValue(digits[2 * i].unicode());
        const int low = HexDigitValue(digits[2 * i + 1].unicode());
        // Throwing here discards the partly built frame, so no caller receives a command cut
        // short.
        if (high < 0 || low < 0)
            throw HexConversionError(QStringLiteral("'%1' is not a valid hexadecimal value").arg(digits.mid(2 * i, 2)));
        frame.append(static_cast<char>(high * 16 + low));
    }
    frame.append(kTail, 3);
    return frame;
}

QString ReadInstruction(bool a120, int distance) {
    return a120 ? QStringLiteral("12 16 00 ") + TwoDigits(distance) : QStringLiteral("12 14 00");
}

QString PrintInstruction(bool a120, int distance) {
    return a120 ? QStringLiteral("10 25 00 ") + TwoDigits(distance) : QStringLiteral("10 25 00");
}

QByteArray WriteCommand(bool a120, int distance, int position) {
    QByteArray command(kHead, 3);
    // The length is given because the text ends in a zero byte, which would otherwise be taken as
    // the terminator and dropped.
    command.append("\x11\x31\x00", 3);
    if (a120) command.append(static_cast<char>(distance & 0xFF));
    // Position -5 goes out as FB.
    command.append(static_cast<char>(position & 0xFF));  // two's complement for negative positions
    command.append(kTail, 3);
    command.append(kHead, 3);
    command.append("\x10\x00\x01", 3);
    command.append(kTail, 3);
    return command;
}

std::optional<int> DecodeReply(bool a120, QByteArrayView reply) {
    const qsizetype at = a120 ? kA120ValueByte : kValueByte;
    if (reply.size() <= at) return std::nullopt;
    const int value = static_cast<unsigned char>(reply[at]);
    if (a120) return value;
    // FB is 251 and becomes -5, the lower end of the slider; 200 itself stays positive.
    return value > kLargestPositive ? value - 256 : value;
}

SliderRange SliderRangeFor(bool a120) {
    return a120 ? SliderRange{0, 12} : SliderRange{-5, 5};
}

QString ScaleText(bool a120) {
    return a120 ? QStringLiteral(
                      "   0        1        2        3       4        5        6        7         8       9       10   "
                      "   11      12")
                : QStringLiteral(
                      "  -5         -4        -3         -2        -1          0          1          2          3      "
                      "   4          5");
}

int DistanceCount(bool a120) {
    return a120 ? kA120Distances : 1;
}

}  // namespace ps::feedprecision
