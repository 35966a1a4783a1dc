#pragma once

// The card group settings of card and passbook printers: top of form, page length, left
// margin and copy mode. Their read request and reply, the combined set command, the printer's
// page-length measurement, and the millimetre conversions of the page length. Everything here
// is pure: no I/O.
//
// The read reply repeats 05 03 and the entry count, then entries of id, length and value with
// the fixed lengths 2, 1, 1 and 2. Offsets count from the frame head, which a usable reply
// starts with.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

namespace ps::cardgroup {

// The ranges the printer takes.
inline constexpr int kTopOfFormFirst = -19;  // sixtieths of an inch
inline constexpr int kTopOfFormLast = 70;
inline constexpr int kLeftMarginLast = 5;  // tenths of an inch
inline constexpr int kLayersLast = 7;      // copy mode: automatic or 1 .. 7 layers

// A reply shorter than this carries no values.
inline constexpr qsizetype kLeastReply = 12;

// The settings as read or to be set; an empty one is not read or not sent.
struct Values {
    std::optional<std::int32_t> topOfForm;   // sixtieths of an inch, signed
    std::optional<std::int32_t> pageLength;  // sixtieths of an inch, 16 bits
    std::optional<int> leftMargin;           // tenths of an inch
    std::optional<int> copyModeEntry;        // 0 automatic, 1 .. 7 layers

    bool operator==(const Values&) const = default;
};

// 05 03, the id count and the ids of top of form, left margin, copy mode and, when asked,
// page length; framed.
QByteArray ReadRequest(bool withPageLength);

// The values the reply holds: each only when its bytes are there; none when the reply is
// shorter than kLeastReply or does not start with a frame head. The page length only when
// the request asked for it.
Values DecodeReply(QByteArrayView reply, bool withPageLength);

// Enter, one set frame per value given (top of form in class 04, the others in class 00),
// save: one write.
QByteArray SetCommand(const Values& values);

// Starts the printer's page-length measurement; framed.
QByteArray MeasureCommand();
// Asks for the measured page length; framed.
QByteArray MeasuredLengthRequest();
// The measured length in sixtieths of an inch (unsigned 16 bits); none when the reply is
// shorter than kLeastReply or does not start with a frame head.
std::optional<std::uint16_t> DecodeMeasuredLength(QByteArrayView reply);

// A typed page length in millimetres: whether it is usable, and the sixtieths of an inch to
// send (none for 1 mm or less, which is not sent).
struct PageLengthEntry {
    bool valid = false;
    std::optional<std::uint16_t> sixtieths;

    bool operator==(const PageLengthEntry&) const = default;
};
// The number as single precision, to sixtieths rounded half to even. Not a number, or a length
// the printer's signed 16-bit field cannot hold, is not usable.
PageLengthEntry PageLengthFromText(const QString& millimetres);

// Sixtieths of an inch as whole millimetres in the form "00.0" (213 gives "90.0").
QString MillimetresText(double sixtieths);

}  // namespace ps::cardgroup
