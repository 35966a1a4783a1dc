// Item value rules: ENUM lists of value=title entries and SERIAL arithmetic series, parsed
// into the item's value list when the menu is loaded.

#include <QLocale>
#include <QVarLengthArray>

#include <charconv>
#include <cmath>

#include "base/TextFormat.h"
#include "menu/IniFile.h"
#include "menu/Scheme.h"

namespace ps {
namespace {

const QString kRuleErrorCaption = QStringLiteral("Rule parse error");

bool IsBlank(QChar c) {
    return c.unicode() >= 1 && c.unicode() <= 32;
}

// A rule's blanks inside entries are written as spaces and tabs, or as '^' and '`', which
// stand for them.
QChar RestoredSpace(QChar c) {
    if (c == QLatin1Char('^')) return QLatin1Char(' ');
    if (c == QLatin1Char('`')) return QLatin1Char('\t');
    return c;
}

// Separators between entries: line breaks and the other control codes up to 31, but not the
// spaces and tabs inside entries.
bool IsSeparatorBlank(QChar c) {
    return IsBlank(c) && c != QLatin1Char(' ') && c != QLatin1Char('\t');
}

// A rule's entries: their characters one after another, and where each one is.
struct RuleEntries {
    QVarLengthArray<QChar, 512> chars;
    QVarLengthArray<std::pair<qsizetype, qsizetype>, 32> spans;  // start and length in chars

    qsizetype size() const { return spans.size(); }
    QStringView operator[](qsizetype i) const {
        return QStringView(chars.constData() + spans[i].first, spans[i].second);
    }
};

// The two characters '\' 'r' written in a rule stand for a line break (CR LF). They are read
// as one where they stand, rather than replaced in a copy of the rule first.
bool IsWrittenBreak(const QChar* p, const QChar* end) {
    return p + 1 < end && p[0] == QLatin1Char('\\') && p[1] == QLatin1Char('r');
}

// Splits a rule into entries, each with '^' and '`' turned into a space and a tab and then
// trimmed: commas and runs of separator blanks (a written line break among them) separate; an
// entry that starts with a double quote runs to the closing quote ("" inside stands for one
// quote, a written line break for CR LF); two commas in a row give an empty entry, a comma at
// the very end a last empty entry. A NUL character ends the text.
RuleEntries SplitRuleEntries(QStringView text) {
    RuleEntries entries;
    const QChar* p = text.data();
    const QChar* const end = p + text.size();
    const auto atEnd = [&](const QChar* q) { return q >= end || q->isNull(); };
    // Steps over one separator blank, written or not; false when there is none at p.
    const auto skipSeparator = [&](bool anyBlank) {
        if (atEnd(p)) return false;
        if (IsWrittenBreak(p, end)) {
            p += 2;
            return true;
        }
        if (anyBlank ? !IsBlank(*p) : !IsSeparatorBlank(*p)) return false;
        ++p;
        return true;
    };
    qsizetype start = 0;
    const auto take = [&entries, &start] {
        const QStringView entry(entries.chars.constData() + start, entries.chars.size() - start);
        const QStringView trimmed = entry.trimmed();
        entries.spans.append({start + (trimmed.data() - entry.data()), trimmed.size()});
        start = entries.chars.size();
    };

    while (skipSeparator(true)) {
    }
    while (!atEnd(p)) {
        if (*p == QLatin1Char('"')) {
            ++p;
            while (!atEnd(p)) {
                if (*p == QLatin1Char('"')) {
                    if (!atEnd(p + 1) && p[1] == QLatin1Char('"')) {
                        entries.chars.append(QLatin1Char('"'));
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                if (IsWrittenBreak(p, end)) {
                    entries.chars.append(QLatin1Char('\r'));
                    entries.chars.append(QLatin1Char('\n'));
                    p += 2;
                    continue;
                }
                entries.chars.append(RestoredSpace(*p++));
            }
        } else {
            while (!atEnd(p) && !IsSeparatorBlank(*p) && *p != QLatin1Char(',') && !IsWrittenBreak(p, end))
                entries.chars.append(RestoredSpace(*p++));
        }
        take();
        while (skipSeparator(false)) {
        }
        if (!atEnd(p) && *p == QLatin1Char(',')) {
            if (atEnd(p + 1)) take();  // an empty last entry
            ++p;
            while (skipSeparator(false)) {
            }
        }
    }
    return entries;
}

// Value of "name=value" entries looked up by name without regard to case; first match wins.
std::optional<QStringView> EntryValue(const RuleEntries& entries, QStringView name) {
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QStringView entry = entries[i];
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq >= 0 && entry.left(eq).compare(name, Qt::CaseInsensitive) == 0) return entry.sliced(eq + 1);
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
    const unsigned long long magnitude =
        rounded < 0 ? 0ULL - static_cast<unsigned long long>(rounded) : static_cast<unsigned long long>(rounded);
    p = std::to_chars(p, out + size, magnitude / 100).ptr;
    *p++ = '.';
    *p++ = static_cast<char>('0' + (magnitude % 100) / 10);
    *p++ = static_cast<char>('0' + magnitude % 10);
    return p;
}

double ParseDecimal(QStringView text) {
    bool ok = false;
    double value = QLocale::system().toDouble(text.trimmed(), &ok);
    if (!ok) value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? value : 0.0;
}

}  // namespace

std::int64_t TSchemeOptions2::TakeRuleValues(const TSettingItem& item, std::int64_t n) {
    if (n > m_ruleValuesLeft) {
        if (!m_ruleBudgetReported) {
            m_notices.append({QStringLiteral("while parseing rule\"%1\": the menu's value lists hold more than %2 "
                                             "values together; this and the following lists are cut.")
                                  .arg(item.Title)
                                  .arg(kMaxMenuRuleValues),
                              kRuleErrorCaption});
            m_ruleBudgetReported = true;
        }
        n = m_ruleValuesLeft;
    }
    m_ruleValuesLeft -= n;
    return n;
}

void TSchemeOptions2::ParseItemRule(TSettingItem& item) {
    const RuleEntries entries = SplitRuleEntries(item.RuleString);

    if (item.RuleType.compare(QLatin1String("ENUM"), Qt::CaseInsensitive) == 0) {
        const qsizetype n = TakeRuleValues(item, entries.size());
        item.nRuleValueCount = static_cast<std::uint32_t>(n);
        item.RuleValues.RuleValue = QList<std::int32_t>(n, 0);
        item.RuleValues.RuleTitle = QList<QString>(n);
        for (qsizetype i = 0; i < n; ++i) {
            const QStringView entry = entries[i];
            const qsizetype eq = entry.indexOf(QLatin1Char('='));
            const QStringView name = (eq < 0 ? entry : entry.left(eq)).trimmed();
            const std::optional<std::int32_t> value = ParseInteger(name);
            if (value) {
                item.RuleValues.RuleValue[i] = *value;
            } else {
                m_notices.append(
                    {QStringLiteral("while parseing Enum rule\"%1\"(%2)Exception !").arg(item.Title).arg(i),
                     kRuleErrorCaption});
            }
            if (eq >= 0 && m_valueTitlesWanted)
                item.RuleValues.RuleTitle[i] = entry.sliced(eq + 1).trimmed().toString();
        }
        return;
    }
    if (item.RuleType.compare(QLatin1String("SERIAL"), Qt::CaseInsensitive) != 0) return;

    if (entries.size() < 4) {
        m_notices.append(
            {QStringLiteral("while parseing Serial rule\"%1\"Exception !\r\nMay be leak to write a key word")
                 .arg(item.Title),
             kRuleErrorCaption});
    }

    const auto required = [&](const char* name) -> std::int64_t {
        const std::optional<QStringView> entry = EntryValue(entries, QString::fromLatin1(name));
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
    const double mmMultiply = ParseDecimal(EntryValue(entries, u"mmMultiply").value_or(QStringView()));
    const QStringView title = EntryValue(entries, u"Title").value_or(QStringView());

    if (min > max) std::swap(min, max);
    step = step < 0 ? -step : step;
    std::int64_t n = (max - min) / step + 1;
    if (n > kMaxSerialValues) {
        m_notices.append({QStringLiteral("while parseing Serial rule\"%1\": the series from %2 to %3 in steps of %4 "
                                         "has %5 values; only the first %6 are used.")
                              .arg(item.Title)
                              .arg(min)
                              .arg(max)
                              .arg(step)
                              .arg(n)
                              .arg(kMaxSerialValues),
                          kRuleErrorCaption});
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
        if (!m_valueTitlesWanted) continue;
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
