/*
 * Turns an instruction text into command bytes and picks the bytes to show out of an answer.
 * AnswerSpanFromTitles says where they lie, AnswerBytesText renders them, and AppendAnswerText
 * joins them to the text already shown.
 */
#include "protocol/DirectCommandCommands.h"

#include "menu/HexText.h"

namespace ps::directcommand {

namespace {

constexpr qsizetype kCharsPerByte = 3;  // two digits and a blank

std::optional<qsizetype> DecimalTitle(const QStringList& titles, qsizetype index) {
    if (index >= titles.size()) return std::nullopt;
    const QString text = titles[index].trimmed();
    // Nine digits also keep the later sum of offset and count far from overflow.
    if (text.isEmpty() || text.size() > 9) return std::nullopt;  // more digits cannot be a position
    for (const QChar c : text)
        if (c < u'0' || c > u'9') return std::nullopt;
    return text.toLongLong();
}

}  // namespace

QByteArray CommandBytes(const QString& setInstruction) {
    return HexString2AnsiString(setInstruction.trimmed(), false);
}

std::optional<AnswerSpan> AnswerSpanFromTitles(const QStringList& titles) {
    const std::optional<qsizetype> offset = DecimalTitle(titles, 0);
    const std::optional<qsizetype> count = DecimalTitle(titles, 1);
    if (!offset || !count || *offset + *count > kAnswerBufferBytes) return std::nullopt;
    return AnswerSpan{*offset, *count};
}

std::optional<QString> AnswerBytesText(QByteArrayView answer, AnswerSpan span) {
    // The titles were checked against the buffer's size only; the answer itself can be shorter, so
    // the span is checked again before indexing.
    if (span.offset < 0 || span.count < 0 || span.offset + span.count > answer.size()) return std::nullopt;
    QString text;
    text.reserve(span.count * kCharsPerByte);
    for (qsizetype p = span.offset; p < span.offset + span.count; ++p)
        text += QStringLiteral("%1 ").arg(static_cast<unsigned char>(answer[p]), 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

QString AppendAnswerText(const QString& shown, const QString& added) {
    const QString joined = shown + added;
    const qsizetype limit = kShownAnswerBytesMax * kCharsPerByte;
    // The limit is 64 * 3 = 192 characters, so texts made of whole triples are cut between two
    // bytes, not inside one.
    return joined.size() <= limit ? joined : joined.right(limit);
}

}  // namespace ps::directcommand
