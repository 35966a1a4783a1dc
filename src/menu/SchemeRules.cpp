// Item value rules: ENUM lists of value=title entries and SERIAL arithmetic series, parsed
// into the item's value list when the menu is loaded.

#include <QLocale>
#include <QVarLengthArray>

#include <charconv>
#include <cmath>

#include "base/TextFormat.h"
#include "menu/IniFile.h"
#include "menu/Scheme.h"
#include "platform/Ui.h"

namespace ps {
namespace {

const QString kRuleErrorCaption = QStringLiteral("Rule parse error");

bool IsBlank(QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; }

// Splits a rule into entries: commas and runs of blanks (codes 1 to 32) separate; an entry that
// starts with a double quote runs to the closing quote ("" inside stands for one quote); two
// commas in a row give an empty entry, a comma at the very end a last empty entry. A NUL
// character ends the text.
QStringList SplitRuleEntries(const QString& text) {
    QStringList entries;
    const QChar* p = text.constData();
    const QChar* const end = p + text.size();
    const auto atEnd = [&](const QChar* q) { return q >= end || q->isNull(); };

    while (!atEnd(p) && IsBlank(*p)) ++p;
    while (!atEnd(p)) {
        QString entry;
        if (*p == QLatin1Char('"')) {
            ++p;
            while (!atEnd(p)) {
                if (*p == QLatin1Char('"')) {
                    if (!atEnd(p + 1) && p[1] == QLatin1Char('"')) {
                        entry += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                entry += *p++;
            }
        } else {
            const QChar* start = p;
            while (!atEnd(p) && !IsBlank(*p) && *p != QLatin1Char(',')) ++p;
            entry = QString(start, p - start);
        }
        entries.append(entry);
        while (!atEnd(p) && IsBlank(*p)) ++p;
        if (!atEnd(p) && *p == QLatin1Char(',')) {
            if (atEnd(p + 1)) entries.append(QString());
            do {
                ++p;
            } while (!atEnd(p) && IsBlank(*p));
        }
    }
    return entries;
}

// Value of "name=value" entries looked up by name without regard to case; first match wins.
std::optional<QString> EntryValue(const QStringList& entries, QStringView name) {
    for (const QString& entry : entries) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(entry).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return entry.mid(eq + 1);
    }
    return std::nullopt;
}

// x with two decimals, exactly as "%.2f" writes it. Only a value that lies (nearly) half way
// between two results needs the exact formatter; any other value is rounded directly, which is
// much cheaper in the long series of millimetre titles.
const char* FormatTwoDecimals(double x, char* out, size_t size) {
    const double hundredths = x * 100.0;
    const double fraction = hundredths - std::floor(hundredths);
    if (!std::isfinite(hundredths) || std::fabs(hundredths) > 1e15 || std::fabs(fraction - 0.5) < 1e-6)
        return std::to_chars(out, out + size, x, std::chars_format::fixed, 2).ptr;
    const long long rounded = std::llround(hundredths);
    char* p = out;
    if (rounded < 0 || (rounded == 0 && std::signbit(x))) *p++ = '-';
    const unsigned long long magnitude = rounded < 0 ? 0ULL - static_cast<unsigned long long>(rounded)
                                                     : static_cast<unsigned long long>(rounded);
    p = std::to_chars(p, out + size, magnitude / 100).ptr;
    *p++ = '.';
    *p++ = static_cast<char>('0' + (magnitude % 100) / 10);
    *p++ = static_cast<char>('0' + magnitude % 10);
    return p;
}

double ParseDecimal(const QString& text) {
    bool ok = false;
    double value = QLocale::system().toDouble(text.trimmed(), &ok);
    if (!ok) value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? value : 0.0;
}

}  // namespace

QString RestoreRuleSpaces(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('^'), QLatin1Char(' '));
    out.replace(QLatin1Char('`'), QLatin1Char('\t'));
    return out.trimmed();
}

std::int64_t TSchemeOptions2::TakeRuleValues(const TSettingItem& item, std::int64_t n) {
    if (n > m_ruleValuesLeft) {
        if (!m_ruleBudgetReported) {
            m_ui.MessageBox(QStringLiteral("while parseing rule\"%1\": the menu's value lists hold more than %2 "
                                           "values together; this and the following lists are cut.")
                                .arg(item.Title)
                                .arg(kMaxMenuRuleValues),
                            kRuleErrorCaption, MsgIcon::Error);
            m_ruleBudgetReported = true;
        }
        n = m_ruleValuesLeft;
    }
    m_ruleValuesLeft -= n;
    return n;
}

void TSchemeOptions2::ParseItemRule(TSettingItem& item) {
    QString text = item.RuleString;
    text.replace(QLatin1String("\\r"), QLatin1String("\r\n"));
    qsizetype lead = 0;
    while (lead < text.size() && IsBlank(text[lead])) ++lead;
    text.remove(0, lead);
    // Blanks inside entries are protected so that only line breaks and commas split.
    text.replace(QLatin1Char('\t'), QLatin1Char('`'));
    text.replace(QLatin1Char(' '), QLatin1Char('^'));
    QStringList entries = SplitRuleEntries(text);

    const QString type = item.RuleType.toUpper();
    if (type == QLatin1String("ENUM")) {
        const qsizetype n = TakeRuleValues(item, entries.size());
        item.nRuleValueCount = static_cast<std::uint32_t>(n);
        item.RuleValues.RuleValue = QList<std::int32_t>(n, 0);
        item.RuleValues.RuleTitle = QList<QString>(n);
        for (qsizetype i = 0; i < n; ++i) {
            const QString& entry = entries[i];
            const qsizetype eq = entry.indexOf(QLatin1Char('='));
            const QString name = RestoreRuleSpaces(eq < 0 ? entry : entry.left(eq));
            const std::optional<std::int32_t> value = ParseInteger(name);
            if (value) {
                item.RuleValues.RuleValue[i] = *value;
            } else {
                m_ui.MessageBox(QStringLiteral("while parseing Enum rule\"%1\"(%2)Exception !").arg(item.Title).arg(i),
                                kRuleErrorCaption, MsgIcon::Error);
            }
            item.RuleValues.RuleTitle[i] = RestoreRuleSpaces(eq < 0 ? QString() : entry.mid(eq + 1));
        }
        return;
    }
    if (type != QLatin1String("SERIAL")) return;

    if (entries.size() < 4) {
        m_ui.MessageBox(
            QStringLiteral("while parseing Serial rule\"%1\"Exception !\r\nMay be leak to write a key word").arg(item.Title),
            kRuleErrorCaption, MsgIcon::Error);
    }
    for (QString& entry : entries) entry = RestoreRuleSpaces(entry).trimmed();

    const auto required = [&](const char* name) -> std::int64_t {
        const std::optional<QString> entry = EntryValue(entries, QString::fromLatin1(name));
        const std::optional<std::int32_t> value = entry ? ParseInteger(*entry) : std::nullopt;
        if (!value) {
            throw MenuRuleError(QStringLiteral("The SERIAL rule of the item \"%1\" has no integer %2.")
                                    .arg(item.Title, QLatin1String(name)));
        }
        return *value;
    };
    std::int64_t min = required("Min");
    std::int64_t max = required("Max");
    std::int64_t step = required("Step");
    const std::int64_t displayAdd = required("DisplayAdd");
    if (step == 0)
        throw MenuRuleError(QStringLiteral("The SERIAL rule of the item \"%1\" has a Step of 0.").arg(item.Title));
    const double mmMultiply = ParseDecimal(EntryValue(entries, u"mmMultiply").value_or(QString()));
    const QString title = EntryValue(entries, u"Title").value_or(QString());

    if (min > max) std::swap(min, max);
    step = step < 0 ? -step : step;
    std::int64_t n = (max - min) / step + 1;
    if (n > kMaxSerialValues) {
        m_ui.MessageBox(QStringLiteral("while parseing Serial rule\"%1\": the series from %2 to %3 in steps of %4 "
                                       "has %5 values; only the first %6 are used.")
                            .arg(item.Title)
                            .arg(min)
                            .arg(max)
                            .arg(step)
                            .arg(n)
                            .arg(kMaxSerialValues),
                        kRuleErrorCaption, MsgIcon::Error);
        n = kMaxSerialValues;
    }
    n = TakeRuleValues(item, n);
    const bool withMillimetres = mmMultiply > 0.001 || mmMultiply < -0.001;
    item.nRuleValueCount = static_cast<std::uint32_t>(n);
    item.RuleValues.RuleValue = QList<std::int32_t>(n, 0);
    item.RuleValues.RuleTitle = QList<QString>(n);
    // Titles are "(v + DisplayAdd)Title", then "\t ( x.xxmm )" with v * mmMultiply. Long series
    // make this the hot loop of menu loading, so each title is composed in a local buffer and
    // becomes a string with one allocation.
    QVarLengthArray<char16_t, 128> buffer;
    const auto appendAscii = [&buffer](const char* from, const char* to) {
        while (from < to) buffer.append(static_cast<char16_t>(*from++));
    };
    char digits[64];
    std::int64_t v = min;
    for (qsizetype j = 0; j < n; ++j, v += step) {
        item.RuleValues.RuleValue[j] = static_cast<std::int32_t>(v);
        buffer.clear();
        appendAscii(digits, std::to_chars(digits, digits + sizeof digits, v + displayAdd).ptr);
        buffer.append(reinterpret_cast<const char16_t*>(title.constData()), title.size());
        if (withMillimetres) {
            static const char kOpen[] = "\t ( ";
            static const char kClose[] = "mm )";
            appendAscii(kOpen, kOpen + sizeof kOpen - 1);
            appendAscii(digits, FormatTwoDecimals(static_cast<double>(v) * mmMultiply, digits, sizeof digits));
            appendAscii(kClose, kClose + sizeof kClose - 1);
        }
        item.RuleValues.RuleTitle[j] = QString(reinterpret_cast<const QChar*>(buffer.constData()), buffer.size());
    }
}

}  // namespace ps
