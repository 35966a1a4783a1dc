// The exchange log's lines and its file: bounded hex, one report for a file that cannot be
// written, and no effect on the caller when it cannot.

#include "base/ExchangeLog.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ps {
namespace {

// The quotes in the printer name force escaping in the JSON text, and the reply is appended in two
// pieces so that the tests can see them joined.
ExchangeRecord Sample() {
    ExchangeRecord record;
    record.printer = QStringLiteral("Q \"front\"");
    record.port = QStringLiteral("SOCKET://127.0.0.1:9100");
    record.route = QStringLiteral("driver/socket");
    record.sent.Append(QByteArray::fromHex("1b1d1e0501"));
    record.received.Append(QByteArray::fromHex("1b1d1e05"));
    record.received.Append(QByteArray::fromHex("01ff"));
    record.ms = 12;
    record.outcome = ExchangeOutcome::Reply;
    return record;
}

TEST(ExchangeLogTest, ALineHoldsEveryFieldInOneJsonObject) {
    // The time does not fit into 32 bits, so it is read back with toInteger; toInt would give its
    // default of 0.
    const QByteArray line = ExchangeLogLine(Sample(), 1700000000123);
    ASSERT_TRUE(line.endsWith('\n'));
    // The single line feed is the final one, so a log file can be read back one record per line.
    EXPECT_EQ(line.count('\n'), 1);
    const QJsonObject o = QJsonDocument::fromJson(line).object();
    EXPECT_EQ(o.value(QStringLiteral("t")).toInteger(), 1700000000123);
    EXPECT_EQ(o.value(QStringLiteral("printer")).toString(), QStringLiteral("Q \"front\""));
    EXPECT_EQ(o.value(QStringLiteral("port")).toString(), QStringLiteral("SOCKET://127.0.0.1:9100"));
    EXPECT_EQ(o.value(QStringLiteral("route")).toString(), QStringLiteral("driver/socket"));
    EXPECT_EQ(o.value(QStringLiteral("hex")).toString(), QStringLiteral("1B 1D 1E 05 01"));
    EXPECT_EQ(o.value(QStringLiteral("length")).toInt(), 5);
    // The pieces of 4 and 2 bytes come out as one text of 6 bytes, with no mark where they were
    // joined.
    EXPECT_EQ(o.value(QStringLiteral("replyHex")).toString(), QStringLiteral("1B 1D 1E 05 01 FF"));
    EXPECT_EQ(o.value(QStringLiteral("replyLength")).toInt(), 6);
    EXPECT_EQ(o.value(QStringLiteral("ms")).toInt(), 12);
    EXPECT_EQ(o.value(QStringLiteral("outcome")).toString(), QStringLiteral("reply"));
    // Sample sets no note, and the key is then left out instead of being written empty.
    EXPECT_FALSE(o.contains(QStringLiteral("note")));
}

TEST(ExchangeLogTest, ALongTransferKeepsItsCountButABoundedHex) {
    LoggedBytes bytes;
    bytes.Append(QByteArray(200, '\x1b'));
    bytes.Append(QByteArray(65000, '\x1d'));
    // The length counts what was appended, 200 + 65000, although far fewer bytes are kept.
    EXPECT_EQ(bytes.length, 65200);
    ASSERT_EQ(bytes.head.size(), LoggedBytes::kMaxHexBytes);
    // The head keeps the earliest bytes: the 200 bytes of the first piece survive, and the second
    // piece fills the rest up to the limit.
    EXPECT_EQ(bytes.head.count('\x1b'), 200);
}

TEST(ExchangeLogTest, AFileThatCannotBeOpenedIsReportedOnceAndLogsNothing) {
    QTemporaryDir dir;
    // The first path is a folder, the second lies in a folder that does not exist; neither can be
    // opened as a file.
    for (const QString& path : {dir.path(), dir.filePath(QStringLiteral("missing/log.jsonl"))}) {
        QStringList reports;
        // The callback holds a reference to reports, so the list is declared first and outlives
        // the log.
        ExchangeLog log([&reports](const QString& text) { reports.append(text); });
        EXPECT_FALSE(log.Open(path)) << path.toStdString();
        EXPECT_FALSE(log.IsOpen());
        // The one report comes from Open; writing to a log that is not open must not add another.
        log.Write(Sample());
        log.Write(Sample());
        ASSERT_EQ(reports.size(), 1) << path.toStdString();
        EXPECT_TRUE(reports.front().contains(path)) << reports.front().toStdString();
    }
}

TEST(ExchangeLogTest, AWriteThatFailsIsReportedOnceAndLoggingStops) {
    // On Linux this device opens normally and then fails writes with "no space left", which gives
    // a full disk without filling one.
    if (!QFile::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no /dev/full";
    QStringList reports;
    ExchangeLog log([&reports](const QString& text) { reports.append(text); });
    ASSERT_TRUE(log.Open(QStringLiteral("/dev/full")));
    log.Write(Sample());
    log.Write(Sample());
    // Checked while the log still exists, so the failure has to surface during Write and not at
    // the final close. The first failure closes the log, and the second record is dropped without
    // a report.
    EXPECT_EQ(reports.size(), 1);
    EXPECT_FALSE(log.IsOpen());
}

}  // namespace
}  // namespace ps
