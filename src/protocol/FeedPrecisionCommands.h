#pragma once

// The paper feed precision of ink-jet printers: the framing of a short command text, the read,
// print and write commands, the reply decoding and the slider's range. A120 mechanisms keep one
// value per feed distance (0 .. 3), the others a single signed value. Everything here is pure.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace ps::feedprecision {

inline constexpr int kA120Distances = 4;
// Bytes wanted for a read reply.
inline constexpr int kReplyBytesWanted = 64;

// Whether the mechanism keeps one value per feed distance (A120, by protocol/Mechanisms): the
// form of the commands that the a120 arguments below choose.
bool IsA120(const QString& mechanism);

// 1B 1D 1E, one byte per hexadecimal pair of the text with its blanks removed (an odd last
// digit ignored), 1B 1D 1F. Throws HexConversionError for a pair that is not hexadecimal.
QByteArray FrameInstruction(QStringView instContext);

// The command texts the frames are made from; distance is the feed distance 0 .. 3 (A120 only).
QString ReadInstruction(bool a120, int distance);
QString PrintInstruction(bool a120, int distance);
// The value write followed by the end of the adjustment (10 00 01); position is the slider's.
QByteArray WriteCommand(bool a120, int distance, int position);

// The value a read reply holds: byte 7 on A120, otherwise byte 6 with values above 200 taken as
// negative (value - 256). None when the reply is too short to hold it.
std::optional<int> DecodeReply(bool a120, QByteArrayView reply);

struct SliderRange {
    int minimum = 0;
    int maximum = 0;
};
SliderRange SliderRangeFor(bool a120);
// The scale under the slider.
QString ScaleText(bool a120);
int DistanceCount(bool a120);

}  // namespace ps::feedprecision
