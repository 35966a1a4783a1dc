#include "TextFormat.h"

#include <QLocale>

#include <vector>

namespace ps {
namespace {

struct Directive {
    bool leftAlign = false;
    int width = 0;
    int precision = -1;
    QChar kind;
};

QString Pad(QString text, const Directive& d) {
    if (text.size() < d.width) {
        const QString fill(d.width - text.size(), QLatin1Char(' '));
        text = d.leftAlign ? text + fill : fill + text;
    }
    return text;
}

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
            if (d.precision >= 0 && s.size() > d.precision) s.truncate(d.precision);
            return s;
        }
        case 'd':
            return Digits(QString::number(arg.toLongLong()), d.precision);
        case 'u':
            return Digits(QString::number(arg.toULongLong()), d.precision);
        case 'x':
        case 'X': {
            // Hex of a negative 32-bit value shows its two's complement, as the printer bytes do.
            const qlonglong v = arg.toLongLong();
            const qulonglong bits = v < 0 && v >= INT32_MIN ? static_cast<quint32>(v) : static_cast<qulonglong>(v);
            QString s = QString::number(bits, 16);
            if (d.kind == QLatin1Char('X')) s = s.toUpper();
            return Digits(s, d.precision);
        }
        case 'f':
            return QLocale::c().toString(arg.toDouble(), 'f', d.precision < 0 ? 2 : d.precision);
        default:
            return {};
    }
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
        if (i + 1 < format.size() && format[i + 1] == QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        Directive d;
        qsizetype j = i + 1;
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
        const QString known = QStringLiteral("sduxXf");
        if (j >= format.size() || !known.contains(format[j]) || next >= values.size()) {
            out += c;  // not a directive we fill: keep the text as it is
            continue;
        }
        d.kind = format[j];
        out += Pad(Convert(d, values[next++]), d);
        i = j;
    }
    return out;
}

}  // namespace ps
