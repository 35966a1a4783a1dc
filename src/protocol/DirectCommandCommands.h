#pragma once

// The direct command of a menu item: the command bytes its SetInstruction carries, the answer
// bytes its first two value titles point at (offset and count, decimal numbers), and the text
// of those bytes that the dialog shows, held to a bounded length. Everything here is pure.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace ps::directcommand {

// The answer buffer the printer's answer is read into.
inline constexpr qsizetype kAnswerBufferBytes = 1024;
// The answer text keeps the bytes of the latest answers up to this many; older bytes go first.
inline constexpr qsizetype kShownAnswerBytesMax = 64;

// SetInstruction trimmed, as bytes (pairs that are not hexadecimal are skipped).
QByteArray CommandBytes(const QString& setInstruction);

// Which answer bytes to show: count bytes from offset on.
struct AnswerSpan {
    qsizetype offset = 0;
    qsizetype count = 0;

    bool operator==(const AnswerSpan&) const = default;
};

// The span the first two value titles give: both decimal numbers (digits only, blanks around
// them allowed) whose span lies within the answer buffer. None for a missing title, a title that
// is not such a number, or a span beyond the buffer.
std::optional<AnswerSpan> AnswerSpanFromTitles(const QStringList& titles);

// The bytes of the span as two upper-case digits and one blank each ("0A 0B 0C "); none when the
// answer received does not reach the end of the span.
std::optional<QString> AnswerBytesText(QByteArrayView answer, AnswerSpan span);

// The shown text with the new bytes appended, cut at the front to the last kShownAnswerBytesMax
// bytes.
QString AppendAnswerText(const QString& shown, const QString& added);

}  // namespace ps::directcommand
