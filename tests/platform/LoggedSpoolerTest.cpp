// RAW jobs in the exchange log: the spooler wrapper logs each job it hands on.

#include "base/ExchangeLog.h"
#include "comm/DriverChannel.h"
#include "platform/LoggedSpooler.h"
#include "support/EmulatorRig.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace ps::test {
namespace {

// Sends a job through the wrapper and reads the log back from disk: a raw job has no reply, yet
// still gets a full entry.
TEST(LoggedSpoolerTest, ARawJobIsOneLineWithItsBytesAndNoReply) {
    EmulatorRig rig;
    ExchangeLog log;
    const QString path = rig.dir.filePath(QStringLiteral("exchanges.jsonl"));
    ASSERT_TRUE(log.Open(path));
    LoggedSpooler spooler(std::move(rig.spooler), log, rig.clock);
    // The rig's own spooler has been moved into the wrapper, so the context must point to the
    // wrapper before the job is sent; only this way does the job pass the log.
    rig.context->spooler = &spooler;
    // Two command bytes and 300 letters make 302 bytes. The hex text is checked at its start,
    // where x appears as 78.
    const QByteArray job = QByteArray::fromHex("1b40") + QByteArray(300, 'x');
    ASSERT_TRUE(SendRawJob(*rig.context, QStringLiteral("TX-300"), job, QStringLiteral("Direct command")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 2);  // one line and the end of the file
    const QJsonObject line = QJsonDocument::fromJson(lines.front()).object();
    EXPECT_EQ(line.value(QStringLiteral("printer")).toString(), QStringLiteral("TX-300"));
    EXPECT_EQ(line.value(QStringLiteral("port")).toString(), rig.portName);
    EXPECT_EQ(line.value(QStringLiteral("route")).toString(), QStringLiteral("raw"));
    EXPECT_TRUE(line.value(QStringLiteral("hex")).toString().startsWith(QStringLiteral("1B 40 78")));
    EXPECT_EQ(line.value(QStringLiteral("length")).toInt(), job.size());
    // The default of -1 tells a missing field from a logged length of 0.
    EXPECT_EQ(line.value(QStringLiteral("replyLength")).toInt(-1), 0);
    EXPECT_EQ(line.value(QStringLiteral("outcome")).toString(), QStringLiteral("no reply"));
}

}  // namespace
}  // namespace ps::test
