/*
 * Fills printf-like texts from a list of values and reports which conversion letters a format
 * holds. Both public functions walk the format with the same helpers, so they agree on where a
 * directive starts and ends. They part on a '%' that starts none: FormatText copies it and goes
 * on, while FormatDirectives gives up on the whole format.
 */
#include "TextFormat.h"

#include <QLocale>

#include <optional>
#include <vector>

namespace ps {
namespace {

// A precision of -1 means none was given, which differs from 0: "%f" shows two decimals, "%.0f"
// shows none.
struct Directive {
    bool leftAlign = false;
    int width = 0;
    int precision = -1;
    QChar kind;
};

// The width is a minimum, so longer text passes uncut. "%-5s" with "ab" gives "ab" and three
// spaces; "%5s" puts the spaces first.
QString Pad(QString text, const Directive& d) {
    if (text.size() < d.width) {
        const QString fill(d.width - text.size(), QLatin1Char(' '));
        text = d.leftAlign ? text + fill : fill + text;
    }
    return text;
}

// The precision is the least number of digits, not counting the sign. The sign is taken off first
// so that the zeros go behind it: "-7" with precision 3 gives "-007".
QString Digits(QString digits, int precision) {
    bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative) digits.remove(0, 1);
    if (precision > digits.size()) digits.prepend(QString(precision - digits.size(), QLatin1Char('0')));
    return negative ? QLatin1Char('-') + digits : digits;
}

QString Convert(const Directive& d, const QVariant& arg) {
    switch (d.kind.unicode()) {
        case 's': {
            QString s = arg.toString();
            // For text the precision is an upper limit instead: "%.2s" of "abc" gives "ab".
            if (d.precision >= 0 && s.size() > d.precision) s.truncate(d.precision);
            return s;
        }
        case 'd': return Digits(QString::number(arg.toLongLong()), d.precision);
        case 'u': return Digits(QString::number(arg.toULongLong()), d.precision);
        case 'x':
        case 'X': {
            // Hex of a negative 32-bit value shows its two's complement, as the printer bytes do.
            const qlonglong v = arg.toLongLong();
            // -1 gives ffffffff rather than sixteen f's; a value below INT32_MIN keeps all 64
            // bits.
            const qulonglong bits = v < 0 && v >= INT32_MIN ? static_cast<quint32>(v) : static_cast<qulonglong>(v);
            QString s = QString::number(bits, 16);
            if (d.kind == QLatin1Char('X')) s = s.toUpper();
            return Digits(s, d.precision);
        }
        // The C locale keeps the decimal point a '.' whatever the user's language.
        case 'f': return QLocale::c().toString(arg.toDouble(), 'f', d.precision < 0 ? 2 : d.precision);
        default: return {};
    }
}

// The directive that starts at format[percent] (a '%' that is not "%%"): its flag, width,
// precision and letter, and where it ends. nullopt when no letter FormatText fills follows.
std::optional<Directive> ParseDirective(QStringView format, qsizetype percent, qsizetype& last) {
    Directive d;
    qsizetype j = percent + 1;
    if (j < format.size() && format[j] == QLatin1Char('-')) {
        d.leftAlign = true;
        ++j;
    }
    while (j < format.size() && format[j].isDigit()) d.width = d.width * 10 + format[j++].digitValue();
    if (j < format.size() && format[j] == QLatin1Char('.')) {
        d.precision = 0;
        ++j;
        while (j < format.size() && format[j].isDigit()) d.precision = d.precision * 10 + format[j++].digitValue();
    }
    // On failure last is not touched, so callers may use it only when a directive is returned.
    if (j >= format.size() || !QStringView(u"sduxXf").contains(format[j])) return std::nullopt;
    d.kind = format[j];
    last = j;
    return d;
}

// Must be asked before ParseDirective, which finds no letter in "%%" and would have FormatText
// copy both signs.
bool IsEscapedPercent(QStringView format, qsizetype i) {
    return i + 1 < format.size() && format[i + 1] == QLatin1Char('%');
}

}  // namespace

QString FormatText(QStringView format, std::initializer_list<QVariant> args) {
    const std::vector<QVariant> values(args);
    size_t next = 0;
    QString out;
    out.reserve(format.size() + 16);
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (IsEscapedPercent(format, i)) {
            out += c;
            ++i;
            continue;
        }
        qsizetype last = i;
        const std::optional<Directive> d = ParseDirective(format, i, last);
        // Only the '%' is copied and i stays, so the following characters pass through as plain
        // text. No value is used up; values left over at the end are ignored.
        if (!d || next >= values.size()) {
            out += c;  // not a directive we fill: keep the text as it is
            continue;
        }
        out += Pad(Convert(*d, values[next++]), *d);
        i = last;
    }
    return out;
}

std::optional<QString> FormatDirectives(QStringView format) {
    QString kinds;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] != QLatin1Char('%')) continue;
        if (IsEscapedPercent(format, i)) {
            ++i;
            continue;
        }
        qsizetype last = i;
        const std::optional<Directive> d = ParseDirective(format, i, last);
        // Differs from the empty string, which means a format without directives.
        if (!d) return std::nullopt;
        kinds += d->kind;
        i = last;
    }
    return kinds;
}

}  // namespace ps
