/*
 * Builds the black mark commands, decodes the state reply into one three-digit number, and
 * converts typed distances to printer units. A distance goes through DistanceFromText, then one of
 * the unit functions, then the matching command; the unit functions rely on the range having been
 * checked first. Most settings travel as three frames in a row: enter, the setting, save.
 */
#include "protocol/BlackMarkCommands.h"

#include <QLocale>

#include <cmath>

namespace ps::blackmark {

namespace {

const QByteArray kFrameHead("\x1B\x1D\x1E", 3);
const QByteArray kFrameTail("\x1B\x1D\x1F", 3);
// Built from the two constants above, which must stay defined before it: objects in one source
// file are initialized in order of definition.
const QByteArray kEnter = kFrameHead + QByteArray("\x05\x01", 2) + kFrameTail;
const QByteArray kSave = kFrameHead + QByteArray("\x05\x02", 2) + kFrameTail;

constexpr double kMillimetresPerOffsetUnit = 0.176;
constexpr double kTearOffBeyondMark = 47.0;
constexpr double kMillimetresPerInch = 25.4;
constexpr double kTearOffUnitsPerInch = 144.0;

QByteArray Framed(const QByteArray& body) {
    return kFrameHead + body + kFrameTail;
}

QByteArray Bytes(std::initializer_list<std::uint8_t> values) {
    QByteArray bytes;
    for (const std::uint8_t v : values) bytes.append(static_cast<char>(v));
    return bytes;
}

// Between enter and save, as the printer takes a setting.
QByteArray WithEnterAndSave(const QByteArray& setBody) {
    return kEnter + Framed(setBody) + kSave;
}

std::uint16_t RoundedUnits(double units) {
    // The rounded result must lie within 0 .. 65535, as converting a double outside that range is
    // undefined. The dialog's largest distance, 298 mm, gives 1693 offset units or 1956 tear-off
    // units.
    return static_cast<std::uint16_t>(std::nearbyint(units));
}

std::uint8_t Low(std::uint16_t v) {
    return static_cast<std::uint8_t>(v & 0xFF);
}
std::uint8_t High(std::uint16_t v) {
    return static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

QByteArray SwitchCommand(Switch which) {
    switch (which) {
        case Switch::FunctionOn: return WithEnterAndSave(Bytes({0x02, 0x0C, 0x01}));
        case Switch::FunctionOff: return WithEnterAndSave(Bytes({0x02, 0x0C, 0x00}));
        case Switch::Mode0: return WithEnterAndSave(Bytes({0x04, 0x22, 0x00}));
        case Switch::Mode1: return WithEnterAndSave(Bytes({0x04, 0x22, 0x01}));
        case Switch::LockOn: return WithEnterAndSave(Bytes({0x04, 0x25, 0x01}));
        case Switch::LockOff: return WithEnterAndSave(Bytes({0x04, 0x25, 0x00}));
    }
    // Reached only for a value that is none of the enumerators; the result is then empty.
    return {};
}

QByteArray StateRequest() {
    return Framed(Bytes({0x05, 0x03, 0x03, 0x24, 0x4F, 0x50}));
}

std::optional<std::int32_t> DecodeStateReply(QByteArrayView reply) {
    if (reply.size() < kStateReplyLeast) return std::nullopt;
    if (!reply.startsWith(kFrameHead + Bytes({0x05, 0x03}))) return std::nullopt;
    const auto at = [&reply](qsizetype i) { return static_cast<std::uint8_t>(reply[i]); };
    constexpr std::uint8_t kIds[] = {0x24, 0x4F, 0x50};
    std::int32_t state = 0;
    for (int entry = 0; entry < 3; ++entry) {
        // Each entry takes three bytes after the six of head, 05 03 and count, so the ids stand at
        // 6, 9 and 12.
        const qsizetype idAt = 6 + 3 * entry;
        if (at(idAt) != kIds[entry] || at(idAt + 1) != 1) return std::nullopt;
        // Values 1, 0 and 1 build up as 1, 10, 101: function on, mode 0, lock on.
        state = state * 10 + at(idAt + 2);
    }
    return state;
}

bool FunctionOn(std::int32_t state) {
    return state == 100 || state == 101 || state == 110 || state == 111;
}
bool ModeOne(std::int32_t state) {
    return state == 10 || state == 11 || state == 110 || state == 111;
}
bool LockOn(std::int32_t state) {
    return state == 1 || state == 11 || state == 101 || state == 111;
}

DistanceEntry DistanceFromText(const QString& text) {
    const QString trimmed = text.trimmed();
    bool ok = false;
    double value = QLocale().toDouble(trimmed, &ok);
    // The point is only a fallback, so text that both can read takes the locale's meaning.
    if (!ok) value = QLocale::c().toDouble(trimmed, &ok);
    // A NaN would pass the range test below, because both of its comparisons are false for it.
    if (!ok || !std::isfinite(value)) return {EntryProblem::NotANumber, 0.0};
    if (value < kLeastMillimetres || value > kMostMillimetres) return {EntryProblem::OutOfRange, value};
    return {EntryProblem::None, value};
}

std::uint16_t PrintOffsetUnits(double millimetres) {
    return RoundedUnits(millimetres / kMillimetresPerOffsetUnit);
}

std::uint16_t TearOffUnits(double millimetres) {
    // The 47 mm are added before the conversion, so a distance of 0 gives 266 units, not 0.
    return RoundedUnits((millimetres + kTearOffBeyondMark) / kMillimetresPerInch * kTearOffUnitsPerInch);
}

QByteArray PrintOffsetCommand(std::uint16_t units) {
    // The setting goes first and without a frame, and the enter and save that follow have nothing
    // between them. An offset of 10 mm is 57 units, sent as 39 00.
    return Bytes({0x1D, 0x28, 0x46, 0x04, 0x00, 0x01, 0x00, Low(units), High(units), 0x1B, 0x40}) + kEnter + kSave;
}

QByteArray TearOffCommand(std::uint16_t units) {
    // The byte order is the reverse of the print offset's: 266 units go out as 01 0A.
    return WithEnterAndSave(Bytes({0x04, 0x24, High(units), Low(units)}));
}

}  // namespace ps::blackmark
