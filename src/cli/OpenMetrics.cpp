/*
 * Renders metric families as OpenMetrics text. Exposition writes each family's header lines and
 * then its samples, passing help texts, label values and numbers through the small formatters
 * above it, and closes with the end marker.
 */
#include "cli/OpenMetrics.h"

namespace ps::cli::openmetrics {

namespace {

// HELP text escapes backslash and line feed.
QString EscapeHelp(QString text) {
    // Backslashes go first; in the other order, the one added for a line feed would be doubled.
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return text;
}

// 3.0 is written as "3", while 0.1 becomes "0.10000000000000001": 17 significant digits identify a
// double exactly.
QString Number(double value) {
    // Integers as integers; the rest with enough digits to read back the same value.
    if (value == static_cast<double>(static_cast<long long>(value)))
        return QString::number(static_cast<long long>(value));
    return QString::number(value, 'g', 17);
}

}  // namespace

// Works in one pass over the input, so added backslashes are not escaped again. Unlike help text,
// a label value stands in quotes, so the double quote is escaped too.
QString EscapeLabelValue(const QString& value) {
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar c : value) {
        if (c == QLatin1Char('\\'))
            escaped += QLatin1String("\\\\");
        else if (c == QLatin1Char('"'))
            escaped += QLatin1String("\\\"");
        else if (c == QLatin1Char('\n'))
            escaped += QLatin1String("\\n");
        else
            escaped += c;
    }
    return escaped;
}

QString Exposition(const QList<Family>& families) {
    QString text;
    for (const Family& family : families) {
        text += QStringLiteral("# TYPE %1 %2\n").arg(family.name, family.type);
        if (!family.unit.isEmpty()) text += QStringLiteral("# UNIT %1 %2\n").arg(family.name, family.unit);
        text += QStringLiteral("# HELP %1 %2\n").arg(family.name, EscapeHelp(family.help));
        // Only the samples get the suffix; the header lines keep the family's bare name.
        const QString sampleName =
            family.type == QLatin1String("counter") ? family.name + QStringLiteral("_total") : family.name;
        for (const Sample& sample : family.samples) {
            QStringList labels;
            for (const auto& [name, value] : sample.labels)
                labels.append(QStringLiteral("%1=\"%2\"").arg(name, EscapeLabelValue(value)));
            text += sampleName;
            // A sample without labels is written without braces.
            if (!labels.isEmpty()) text += QLatin1Char('{') + labels.join(QLatin1Char(',')) + QLatin1Char('}');
            text += QLatin1Char(' ') + Number(sample.value) + QLatin1Char('\n');
        }
    }
    // Written even when families is empty, so the text is never blank.
    text += QStringLiteral("# EOF\n");
    return text;
}

}  // namespace ps::cli::openmetrics
