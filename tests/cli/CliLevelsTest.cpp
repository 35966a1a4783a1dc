// levels: ink level, pages and online state of network printers (one silent, one offline), and
// its OpenMetrics text read back by a parser that holds it to the format's rules.

#include "cli/CliRig.h"
#include "cli/OpenMetrics.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>

#include <map>
#include <set>

namespace ps::test {
namespace {

// Labels are kept unescaped here, so they compare directly with the strings handed to the
// exposition.
struct ParsedSample {
    QString name;
    std::map<QString, QString> labels;
    double value = 0;
};

// Every failure gives back a struct with nothing but error set, even when good samples came before
// the bad line. Check error first; the other two fields say nothing about a refused text.
struct Parsed {
    QString error;  // empty when the text follows the rules
    std::map<QString, QString> types;
    std::vector<ParsedSample> samples;
};

// Reads the OpenMetrics text format: each family's TYPE before its samples, HELP and UNIT once,
// names and label names of the allowed characters, escaped label values, counters' samples
// ending in _total, and "# EOF" as the last line with nothing after it.
Parsed ParseOpenMetrics(const QString& text) {
    Parsed parsed;
    // The line feed belongs to the ending, so text cut off just before it is refused too. These
    // six characters are the ones dropped before the split below. An earlier "# EOF" in the body
    // matches neither pattern and is refused as not a sample.
    if (!text.endsWith(QLatin1String("# EOF\n"))) {
        parsed.error = QStringLiteral("does not end with # EOF");
        return parsed;
    }
    static const QRegularExpression meta(QStringLiteral("^# (TYPE|HELP|UNIT) ([a-zA-Z_:][a-zA-Z0-9_:]*) (.*)$"));
    // Group 1 is the name, 3 the label text without its braces, 4 the value. The greedy label
    // group runs to the last closing brace that still lets the line match, so a brace inside a
    // quoted value does no harm. A second number after the value, such as a timestamp, does not
    // match.
    static const QRegularExpression sampleLine(QStringLiteral("^([a-zA-Z_:][a-zA-Z0-9_:]*)(\\{(.*)\\})? (\\S+)$"));
    static const QRegularExpression labelName(QStringLiteral("^[a-zA-Z_][a-zA-Z0-9_]*$"));
    std::set<QString> seenHelp;
    std::set<QString> seenUnit;
    // The family opened by the latest TYPE line; empty until the first one.
    QString family;
    const QStringList lines = text.left(text.size() - 6).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        if (const QRegularExpressionMatch m = meta.match(line); m.hasMatch()) {
            const QString kind = m.captured(1), name = m.captured(2);
            if (kind == QLatin1String("TYPE")) {
                if (parsed.types.count(name)) return {QStringLiteral("family %1 twice").arg(name), {}, {}};
                parsed.types[name] = m.captured(3);
                // From here on HELP, UNIT and samples must belong to this name. After TYPE a and
                // TYPE b, a HELP for a is refused, and a second TYPE a is refused as well, so a
                // family cannot be split into two blocks.
                family = name;
            } else if (name != family) {
                // This also catches HELP or UNIT before any TYPE: family is then empty, and the
                // pattern never yields an empty name.
                return {QStringLiteral("%1 of %2 outside its family").arg(kind, name), {}, {}};
            } else if (!(kind == QLatin1String("HELP") ? seenHelp : seenUnit).insert(name).second) {
                return {QStringLiteral("%1 of %2 twice").arg(kind, name), {}, {}};
            } else if (kind == QLatin1String("UNIT") && !name.endsWith(QLatin1Char('_') + m.captured(3))) {
                // With its underscore the unit has to be the last part of the name: ratio fits
                // printer_settings_black_ink_ratio.
                return {QStringLiteral("unit %1 is not the end of %2").arg(m.captured(3), name), {}, {}};
            }
            continue;
        }
        const QRegularExpressionMatch m = sampleLine.match(line);
        if (!m.hasMatch()) return {QStringLiteral("not a sample: %1").arg(line), {}, {}};
        ParsedSample sample;
        sample.name = m.captured(1);
        // One sample name is allowed per family: a counter x must give x_total, any other type
        // exactly x. A histogram's _bucket samples would be refused.
        const QString expected =
            parsed.types[family] == QLatin1String("counter") ? family + QStringLiteral("_total") : family;
        if (family.isEmpty() || sample.name != expected)
            return {QStringLiteral("sample %1 outside its family").arg(sample.name), {}, {}};
        // label="value" pairs; the value ends at the first quote not escaped.
        const QString labels = m.captured(3);
        // Each round starts with i on the first character of a label name. For printer="B" equals
        // is 7, the value starts at 9, its closing quote is at 10 and i becomes 11, the length,
        // which ends the loop. A sample without labels skips the loop.
        qsizetype i = 0;
        while (i < labels.size()) {
            const qsizetype equals = labels.indexOf(u'=', i);
            // The length is checked before the character after the equals sign is read: p= alone
            // has equals 1 and length 2, and is refused here.
            if (equals < 0 || equals + 1 >= labels.size() || labels.at(equals + 1) != u'"')
                return {QStringLiteral("bad labels: %1").arg(labels), {}, {}};
            const QString nameOfLabel = labels.mid(i, equals - i);
            // Unlike a metric name, a label name may hold no colon. A space after a comma would
            // become part of the next name and fail here too.
            if (!labelName.match(nameOfLabel).hasMatch())
                return {QStringLiteral("bad label name %1").arg(nameOfLabel), {}, {}};
            QString value;
            qsizetype j = equals + 2;
            for (; j < labels.size() && labels.at(j) != u'"'; ++j) {
                if (labels.at(j) == u'\n') return {QStringLiteral("raw line feed in a label"), {}, {}};
                if (labels.at(j) != u'\\') {
                    value += labels.at(j);
                    continue;
                }
                // An escape takes two characters: this step moves to the second and the loop's own
                // step moves past it. An escaped quote therefore never reaches the loop condition
                // and cannot end the value.
                if (++j >= labels.size()) return {QStringLiteral("escape at the end"), {}, {}};
                const QChar escaped = labels.at(j);
                if (escaped == u'n')
                    value += u'\n';
                else if (escaped == u'\\' || escaped == u'"')
                    value += escaped;
                else
                    return {QStringLiteral("unknown escape \\%1").arg(escaped), {}, {}};
            }
            // Past this check j is on the closing quote, so j + 1 is either the end or the comma
            // before the next pair.
            if (j >= labels.size()) return {QStringLiteral("unterminated label value"), {}, {}};
            sample.labels[nameOfLabel] = value;
            i = j + 1;
            if (i < labels.size()) {
                if (labels.at(i) != u',') return {QStringLiteral("labels not separated by commas"), {}, {}};
                ++i;
            }
        }
        bool ok = false;
        sample.value = m.captured(4).toDouble(&ok);
        if (!ok) return {QStringLiteral("bad value %1").arg(m.captured(4)), {}, {}};
        parsed.samples.push_back(sample);
    }
    return parsed;
}

TEST(OpenMetrics, LabelValuesAreEscapedAndReadBackWhole) {
    // Holds all three characters that need an escape: quote, backslash and line feed. A line feed
    // written raw would tear the sample in two at the split, and its first half would be refused.
    const QString awkward = QStringLiteral("Desk \"A\"\\2\nleft");
    const QString text = cli::openmetrics::Exposition(
        {{QStringLiteral("printer_settings_up"),
          QStringLiteral("gauge"),
          {},
          QStringLiteral("Up."),
          {{{{QStringLiteral("printer"), awkward}, {QStringLiteral("serial"), QString()}}, 1}}},
         {QStringLiteral("printer_settings_pages"),
          QStringLiteral("counter"),
          {},
          QStringLiteral("Pages."),
          {{{{QStringLiteral("printer"), QStringLiteral("B")}}, 4294967295.0}}},
         {QStringLiteral("printer_settings_black_ink_ratio"),
          QStringLiteral("gauge"),
          QStringLiteral("ratio"),
          QStringLiteral("Ink."),
          {{{{QStringLiteral("printer"), QStringLiteral("B")}}, 0.07}}}});
    const Parsed parsed = ParseOpenMetrics(text);
    ASSERT_TRUE(parsed.error.isEmpty()) << parsed.error.toStdString() << "\n" << text.toStdString();
    ASSERT_EQ(parsed.samples.size(), 3u);
    EXPECT_EQ(parsed.samples[0].labels.at(QStringLiteral("printer")), awkward);
    // at() throws for a missing label, so an empty value still has to be written out as a label.
    EXPECT_EQ(parsed.samples[0].labels.at(QStringLiteral("serial")), QString());
    // The family was passed in without _total; the writer has to add it.
    EXPECT_EQ(parsed.samples[1].name, QStringLiteral("printer_settings_pages_total"));
    // The largest unsigned 32-bit number, compared exactly: printed with six significant digits it
    // would come back as 4294970000.
    EXPECT_EQ(parsed.samples[1].value, 4294967295.0);
    EXPECT_DOUBLE_EQ(parsed.samples[2].value, 0.07);
    // The parser itself refuses what breaks the rules.
    EXPECT_FALSE(ParseOpenMetrics(QStringLiteral("# TYPE a gauge\na 1\n")).error.isEmpty());
    // Each text has one flaw: a counter's sample without _total here, then the unknown escape \q,
    // then a sample with no TYPE before it.
    EXPECT_FALSE(ParseOpenMetrics(QStringLiteral("# TYPE a counter\na 1\n# EOF\n")).error.isEmpty());
    EXPECT_FALSE(ParseOpenMetrics(QStringLiteral("# TYPE a gauge\na{p=\"x\\q\"} 1\n# EOF\n")).error.isEmpty());
    EXPECT_FALSE(ParseOpenMetrics(QStringLiteral("b 1\n# EOF\n")).error.isEmpty());
}

TEST(CliLevels, EachPrinterIsAMetricAndOneThatDoesNotAnswerIsDown) {
    NetCliRig rig(2, 1);
    emu::FaultPlan silent;
    silent.silent = true;
    // Index 1 is Net2, which stays silent for both runs below.
    rig.printers[1]->SetFaults(silent);
    {
        const CliRun run = rig({QStringLiteral("levels"), QStringLiteral("Net1"), QStringLiteral("Net2"),
                                QStringLiteral("Offline1"), QStringLiteral("--json")});
        // Net2 did not answer: the command says so and fails, the others are still listed.
        EXPECT_EQ(run.exit, 5) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String("Net2 did not answer the ink level query")))
            << run.err.toStdString();
        const QJsonArray printers = run.Json().value(QStringLiteral("printers")).toArray();
        ASSERT_EQ(printers.size(), 3);
        EXPECT_EQ(printers[0].toObject().value(QStringLiteral("inkLevelPercent")).toInt(), 100);
        EXPECT_TRUE(printers[0].toObject().value(QStringLiteral("answered")).toBool());
        EXPECT_FALSE(printers[1].toObject().value(QStringLiteral("answered")).toBool());
        // Null and not 0, which would read as no ink left. isNull() is false for an absent key, so
        // the key must be present.
        EXPECT_TRUE(printers[1].toObject().value(QStringLiteral("inkLevelPercent")).isNull());
        EXPECT_FALSE(printers[2].toObject().value(QStringLiteral("online")).toBool());
    }
    const QString file = rig.dir.filePath(QStringLiteral("printer_settings.prom"));
    const CliRun run = rig({QStringLiteral("levels"), QStringLiteral("Net1"), QStringLiteral("Net2"),
                            QStringLiteral("--openmetrics"), QStringLiteral("-o"), file});
    // One silent printer makes the run fail, yet the file must still be written whole, as the
    // checks below require.
    EXPECT_EQ(run.exit, 5);
    EXPECT_TRUE(run.out.isEmpty());
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // node_exporter reads it as another user.
    EXPECT_TRUE(QFileInfo(file).permissions() & QFileDevice::ReadOther);
    const Parsed parsed = ParseOpenMetrics(QString::fromUtf8(written.readAll()));
    ASSERT_TRUE(parsed.error.isEmpty()) << parsed.error.toStdString();
    // Keys are sample name, slash, printer label, so the two printers' samples of one family stay
    // apart.
    std::map<QString, double> values;
    for (const ParsedSample& sample : parsed.samples)
        values[sample.name + QLatin1Char('/') + sample.labels.at(QStringLiteral("printer"))] = sample.value;
    EXPECT_EQ(values.at(QStringLiteral("printer_settings_up/Net1")), 1);
    EXPECT_EQ(values.at(QStringLiteral("printer_settings_up/Net2")), 0);
    EXPECT_EQ(values.at(QStringLiteral("printer_settings_black_ink_ratio/Net1")), 1);
    // A printer that is down keeps its up sample, at 0, but has no ink sample at all. count() is
    // used because at() would throw.
    EXPECT_EQ(values.count(QStringLiteral("printer_settings_black_ink_ratio/Net2")), 0u);
    EXPECT_EQ(values.at(QStringLiteral("printer_settings_pages_total/Net1")), 0);
    // Types are keyed by family name, so _total is absent here though the sample above carries it.
    EXPECT_EQ(parsed.types.at(QStringLiteral("printer_settings_pages")), QStringLiteral("counter"));
}

TEST(CliLevels, WithoutNamesEveryQueueWithOurDriverIsListed) {
    NetCliRig rig(2);
    const CliRun run = rig({QStringLiteral("levels")});
    EXPECT_EQ(run.exit, 0) << run.err.toStdString();
    // The column widths are left open by the repeated spaces; the order and the values are not.
    EXPECT_TRUE(run.out.contains(QRegularExpression(QStringLiteral("Net1 +TX-300 +yes +yes +100 +0"))))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QLatin1String("Net2"))) << run.out.toStdString();
}

}  // namespace
}  // namespace ps::test
