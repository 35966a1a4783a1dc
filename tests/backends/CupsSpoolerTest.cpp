// The CUPS spooler against a private cupsd on loopback, and its pure helpers.

#include "backends/linux/CupsConnection.h"
#include "backends/linux/CupsPortName.h"
#include "backends/linux/CupsSpooler.h"

#include "support/CupsServer.h"
#include "support/LoopbackListener.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>

namespace ps {
namespace {

using test::CupsServer;
using test::LoopbackListener;

// Bounds for waits on cupsd and its backends; reached only when something is broken.
constexpr int kJobArrivalMs = 30000;

// --- Port names ---

struct PortNameCase {
    const char* deviceUri;
    const char* portName;
};

// Readable test names in ctest.
void PrintTo(const PortNameCase& c, std::ostream* os) {
    *os << '"' << c.deviceUri << '"';
}

class PortNameFromDeviceUriTest : public testing::TestWithParam<PortNameCase> {};

TEST_P(PortNameFromDeviceUriTest, CapitalisesTheSchemeOnly) {
    EXPECT_EQ(PortNameFromDeviceUri(QString::fromUtf8(GetParam().deviceUri)), QString::fromUtf8(GetParam().portName));
}

INSTANTIATE_TEST_SUITE_P(
    Uris, PortNameFromDeviceUriTest,
    testing::Values(PortNameCase{"usb://Quillory/TX-300?serial=1", "USB://Quillory/TX-300?serial=1"},
                    PortNameCase{"socket://127.0.0.1:9100", "SOCKET://127.0.0.1:9100"},
                    PortNameCase{"serial:/dev/ttyS0?baud=9600", "SERIAL:/dev/ttyS0?baud=9600"},
                    PortNameCase{"parallel:/dev/lp0", "PARALLEL:/dev/lp0"},
                    PortNameCase{"ipps://host/printers/q", "IPPS://host/printers/q"},
                    PortNameCase{"dnssd://Name%20X._ipp._tcp.local/", "DNSSD://Name%20X._ipp._tcp.local/"},
                    PortNameCase{"/dev/usb/lp0", "/dev/usb/lp0"}, PortNameCase{"", ""}));

// --- Server addresses ---

struct ServerCase {
    const char* text;
    const char* host;
    int port;  // 0: the default IPP port
};

// GoogleTest finds this through the namespace of ServerCase, so the two must stay together.
// Without it a case prints as raw bytes, pointer values included, which can differ between runs.
void PrintTo(const ServerCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class ParseCupsServerTest : public testing::TestWithParam<ServerCase> {};

TEST_P(ParseCupsServerTest, SplitsHostAndPort) {
    const CupsServerAddress address = ParseCupsServer(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(address.host, QString::fromUtf8(GetParam().host));
    // Rows with port 0 take their expected value from Cups(), so a null pointer has to stop the
    // test before the next line calls through it.
    ASSERT_NE(Cups(), nullptr);
    EXPECT_EQ(address.port, GetParam().port == 0 ? Cups()->ippPort() : GetParam().port);
}

INSTANTIATE_TEST_SUITE_P(Texts, ParseCupsServerTest,
                         testing::Values(ServerCase{"127.0.0.1:8631", "127.0.0.1", 8631},
                                         ServerCase{"printhost", "printhost", 0}, ServerCase{"[::1]:8631", "::1", 8631},
                                         ServerCase{"[::1]", "::1", 0},
                                         ServerCase{"printhost:631/version=1.1", "printhost", 631},
                                         ServerCase{"/tmp/x/cups.sock", "/tmp/x/cups.sock", 0},
                                         ServerCase{"host:notaport", "host", 0}));

// --- No server ---

TEST(CupsSpoolerWithoutServerTest, AnUnreachableServerMeansNoPrinterAndNoJobs) {
    QTemporaryDir state;
    // Port 1 on loopback refuses at once.
    CupsSpooler spooler({QStringLiteral("127.0.0.1:1"), {}, state.path(), 2000});
    // The empty name stands for the server as a whole and opens even when nothing answers; the
    // requests below name a printer and must fail or count zero.
    EXPECT_TRUE(spooler.OpenPrinter({}));
    EXPECT_FALSE(spooler.OpenPrinter(QStringLiteral("TX-300")));
    EXPECT_FALSE(spooler.GetPrinter(QStringLiteral("TX-300")).has_value());
    EXPECT_EQ(spooler.ActiveJobCount(QStringLiteral("TX-300")), 0);
    EXPECT_FALSE(spooler.SendRawJob(QStringLiteral("TX-300"), "x", QStringLiteral("Print test")));
    EXPECT_FALSE(spooler.SetTimeData(QStringLiteral("TX-300"), "t"));
}

TEST(CupsSpoolerWithoutServerTest, DriverDirectoryIsTheConfiguredFolder) {
    CupsSpooler spooler({QStringLiteral("127.0.0.1:1"), QStringLiteral("/opt/drivers"), {}, 2000});
    EXPECT_EQ(spooler.DriverDirectory(), QStringLiteral("/opt/drivers"));
}

// --- A private cupsd ---

class CupsSpoolerTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_unavailable = CupsServer::UnavailableReason();
        if (!s_unavailable.isEmpty()) return;
        QString error;
        s_server = CupsServer::Start(&error);
        if (!s_server) s_startError = error;
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override {
        if (!s_unavailable.isEmpty()) GTEST_SKIP() << s_unavailable.toStdString();
        ASSERT_NE(s_server, nullptr) << s_startError.toStdString();
        ASSERT_TRUE(m_state.isValid());
        m_spooler = std::make_unique<CupsSpooler>(CupsSpoolerOptions{s_server->Address(), {}, m_state.path()});
    }

    // Each test gets its own queue names, so that tests sharing one server do not meet.
    static QString QueueName(const char* base) {
        // The counter rises before use and is shared by the suite: if the first call has the base
        // "port" it gives "port-1", and a later call with the same base gets another number.
        return QStringLiteral("%1-%2").arg(QLatin1String(base)).arg(++s_queueCounter);
    }

    static QString AddQueue(const char* base, const QString& uri, const QString& makeAndModel = {}) {
        const QString name = QueueName(base);
        QString error;
        EXPECT_TRUE(s_server->AddQueue(name, uri, &error, makeAndModel)) << error.toStdString();
        return name;
    }

    // Polls until the queue holds the expected number of active jobs; returns the last count.
    int WaitForActiveJobs(const QString& queue, int expected) {
        const QDeadlineTimer deadline(kJobArrivalMs);
        int count = m_spooler->ActiveJobCount(queue);
        // The count is read before the first sleep, so a queue already at the expected number
        // returns at once. Otherwise it is read about every 50 ms until the deadline.
        while (count != expected && !deadline.hasExpired()) {
            QThread::msleep(50);
            count = m_spooler->ActiveJobCount(queue);
        }
        return count;
    }

    // GoogleTest builds a new fixture object for each test, so whatever has to outlive one test is
    // static; the two members below the statics are new each time.
    static inline QString s_unavailable;
    static inline QString s_startError;
    static inline std::unique_ptr<CupsServer> s_server;
    static inline int s_queueCounter = 0;

    // Must stay above m_spooler: members are destroyed in reverse order, so the spooler goes
    // before its state folder is deleted.
    QTemporaryDir m_state;
    std::unique_ptr<CupsSpooler> m_spooler;
};

// A payload with every byte value, NUL, ESC and 0xFF among them, and more than one buffer's worth.
QByteArray EveryByteValue() {
    QByteArray bytes;
    for (int i = 0; i < 256; ++i) bytes.append(static_cast<char>(i));
    QByteArray payload = QByteArray("\x00\x1B\xFF", 3) + bytes;
    for (int i = 0; i < 400; ++i) payload += bytes;
    return payload;
}

TEST_F(CupsSpoolerTest, QueuePortNamesAreDeviceUrisWithCapitalSchemes) {
    const struct {
        const char* uri;
        const char* port;
    } cases[] = {
        {"socket://127.0.0.1:9", "SOCKET://127.0.0.1:9"},
        {"usb://Quillory/TX-300?serial=1", "USB://Quillory/TX-300?serial=1"},
        {"serial:/dev/ttyS0?baud=9600+bits=8+parity=none+flow=none",
         "SERIAL:/dev/ttyS0?baud=9600+bits=8+parity=none+flow=none"},
        {"parallel:/dev/lp0", "PARALLEL:/dev/lp0"},
    };
    for (const auto& c : cases) {
        const QString queue = AddQueue("port", QString::fromUtf8(c.uri));
        const auto printer = m_spooler->GetPrinter(queue);
        ASSERT_TRUE(printer.has_value()) << c.uri;
        EXPECT_EQ(printer->portName, QString::fromUtf8(c.port));
        EXPECT_TRUE(printer->online) << c.uri;
        EXPECT_TRUE(m_spooler->OpenPrinter(queue)) << c.uri;
    }
}

TEST_F(CupsSpoolerTest, DriverNameIsTheQueuesMakeAndModel) {
    // A raw queue has no driver to name a model; CUPS reports it as "Local Raw Printer".
    const QString raw = AddQueue("raw", QStringLiteral("socket://127.0.0.1:9"));
    const QString described =
        AddQueue("model", QStringLiteral("socket://127.0.0.1:9"), QStringLiteral("Quillory TX-300"));
    ASSERT_TRUE(m_spooler->GetPrinter(raw).has_value());
    ASSERT_TRUE(m_spooler->GetPrinter(described).has_value());
    EXPECT_EQ(m_spooler->GetPrinter(raw)->driverName, QStringLiteral("Local Raw Printer"));
    EXPECT_EQ(m_spooler->GetPrinter(described)->driverName, QStringLiteral("Quillory TX-300"));
}

TEST_F(CupsSpoolerTest, RawJobBytesReachTheSocketPrinterUnchanged) {
    LoopbackListener printer;
    ASSERT_TRUE(printer.Valid());
    // With a driver description too: RAW documents must pass its filters untouched.
    for (const QString& model : {QString(), QStringLiteral("Quillory TX-300")}) {
        const QString queue = AddQueue("job", QStringLiteral("socket://127.0.0.1:%1").arg(printer.Port()), model);
        const QByteArray payload = EveryByteValue();
        ASSERT_TRUE(m_spooler->SendRawJob(queue, payload, QStringLiteral("Printer setting job")));
        ASSERT_TRUE(printer.Accept(kJobArrivalMs)) << s_server->ErrorLog().toStdString();
        const QByteArray received = printer.ReadUntilClosed(kJobArrivalMs);
        EXPECT_EQ(received.size(), payload.size());
        EXPECT_TRUE(received == payload);
        printer.CloseClient();
        EXPECT_EQ(WaitForActiveJobs(queue, 0), 0);
    }
}

TEST_F(CupsSpoolerTest, DisabledQueueIsOfflineAndKeepsItsJobsPending) {
    // Nothing listens at the device: the jobs must not leave the queue anyway.
    const QString queue = AddQueue("paused", QStringLiteral("socket://127.0.0.1:9"));
    QString error;
    ASSERT_TRUE(s_server->Disable(queue, &error)) << error.toStdString();
    const auto printer = m_spooler->GetPrinter(queue);
    ASSERT_TRUE(printer.has_value());
    EXPECT_FALSE(printer->online);
    EXPECT_EQ(m_spooler->ActiveJobCount(queue), 0);

    ASSERT_TRUE(m_spooler->SendRawJob(queue, "first", QStringLiteral("Print test")));
    ASSERT_TRUE(m_spooler->SendRawJob(queue, "second", QStringLiteral("Print test")));
    // A disabled queue still accepts jobs, it just does not print them, so both sends succeed and
    // both jobs stay.
    EXPECT_EQ(m_spooler->ActiveJobCount(queue), 2);

    ASSERT_TRUE(s_server->Enable(queue, &error)) << error.toStdString();
    EXPECT_TRUE(m_spooler->GetPrinter(queue)->online);
}

TEST_F(CupsSpoolerTest, QueueRejectingJobsFailsTheJob) {
    const QString queue = AddQueue("reject", QStringLiteral("socket://127.0.0.1:9"));
    QString error;
    // Unlike a disabled queue, which takes jobs and holds them, a rejecting queue turns them away
    // when they are submitted; no job may be left behind by the attempt.
    ASSERT_TRUE(s_server->Reject(queue, &error)) << error.toStdString();
    EXPECT_FALSE(m_spooler->SendRawJob(queue, "data", QStringLiteral("Print test")));
    EXPECT_EQ(m_spooler->ActiveJobCount(queue), 0);
}

TEST_F(CupsSpoolerTest, UnknownPrinterIsNotFound) {
    // Carries no number, which AddQueue() appends to each name, so no other test can have added
    // it.
    const QString unknown = QStringLiteral("NoSuchQueue");
    EXPECT_FALSE(m_spooler->OpenPrinter(unknown));
    EXPECT_FALSE(m_spooler->GetPrinter(unknown).has_value());
    EXPECT_EQ(m_spooler->ActiveJobCount(unknown), 0);
    EXPECT_FALSE(m_spooler->SendRawJob(unknown, "data", QStringLiteral("Print test")));
    EXPECT_FALSE(m_spooler->SetTimeData(unknown, "t"));
    EXPECT_FALSE(m_spooler->GetTimeData(unknown).has_value());
}

TEST_F(CupsSpoolerTest, EmptyNameOpensTheServerWithNoJobs) {
    EXPECT_TRUE(m_spooler->OpenPrinter({}));
    EXPECT_EQ(m_spooler->ActiveJobCount({}), 0);
    EXPECT_FALSE(m_spooler->GetPrinter({}).has_value());
    EXPECT_FALSE(m_spooler->SendRawJob({}, "data", QStringLiteral("Print test")));
}

TEST_F(CupsSpoolerTest, QueueNamesMatchWithoutRegardToCase) {
    const QString queue = AddQueue("Case", QStringLiteral("socket://127.0.0.1:9"));
    // The mixed-case base matters: the lower-case and the upper-case form both differ from the
    // name that was added.
    EXPECT_TRUE(m_spooler->OpenPrinter(queue.toLower()));
    EXPECT_TRUE(m_spooler->OpenPrinter(queue.toUpper()));
}

TEST_F(CupsSpoolerTest, ServerComesFromCupsServerWhenNotGiven) {
    const QString queue = AddQueue("env", QStringLiteral("socket://127.0.0.1:9"));
    // A null result means the variable was not set, so the restore below can tell that from an
    // empty value and unset it.
    const QByteArray saved = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", s_server->Address().toUtf8());
    // The variable has to be set only while the constructor runs. It is restored before
    // OpenPrinter(), so the test also expects the address to be fixed at construction.
    CupsSpooler fromEnvironment({{}, {}, m_state.path()});
    saved.isNull() ? qunsetenv("CUPS_SERVER") : qputenv("CUPS_SERVER", saved);
    EXPECT_TRUE(fromEnvironment.OpenPrinter(queue));
}

TEST_F(CupsSpoolerTest, DomainSocketServerWorksToo) {
    const QString queue = AddQueue("sock", QStringLiteral("socket://127.0.0.1:9"));
    CupsSpooler overSocket({s_server->SocketPath(), {}, m_state.path()});
    EXPECT_TRUE(overSocket.OpenPrinter(queue));
}

TEST_F(CupsSpoolerTest, AQueueChangedDuringARunReadsAsItIsNow) {
    // The device and the driver of a queue are asked each time, never kept.
    const QString queue = AddQueue("moved", QStringLiteral("socket://127.0.0.1:9"));
    ASSERT_EQ(m_spooler->GetPrinter(queue)->portName, QStringLiteral("SOCKET://127.0.0.1:9"));
    QString error;
    ASSERT_TRUE(
        s_server->AddQueue(queue, QStringLiteral("socket://127.0.0.1:19"), &error, QStringLiteral("Quillory TX-310")))
        << error.toStdString();
    const auto printer = m_spooler->GetPrinter(queue);
    ASSERT_TRUE(printer.has_value());
    EXPECT_EQ(printer->portName, QStringLiteral("SOCKET://127.0.0.1:19"));
    EXPECT_EQ(printer->driverName, QStringLiteral("Quillory TX-310"));
}

// A print server's size: the facts of one queue cost one request by its name, and a listing of
// every queue with its facts one request, however many queues the server holds.
TEST(CupsSpoolerAtScaleTest, OneRequestAQueueAndOneForTheListing) {
    if (const QString why = CupsServer::UnavailableReason(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    CupsServer::Options options;
    options.logEveryRequest = true;
    for (int i = 1; i <= 40; ++i)
        options.queues.push_back({QStringLiteral("Q%1").arg(i), QStringLiteral("socket://127.0.0.1:%1").arg(9000 + i),
                                  QStringLiteral("Quillory TX-300")});
    QString error;
    const auto server = CupsServer::Start(options, &error);
    ASSERT_NE(server, nullptr) << error.toStdString();
    ASSERT_TRUE(server->Disable(QStringLiteral("Q7"), &error)) << error.toStdString();
    // cupsdisable's own request is logged after its reply: counting starts once it is there.
    ASSERT_TRUE(server->WaitForLoggedRequest(QStringLiteral("Pause-Printer")));
    QTemporaryDir state;
    CupsSpooler spooler(CupsSpoolerOptions{server->Address(), {}, state.path()});

    qint64 before = server->AccessLogLines();
    const auto queues = spooler.Printers();
    ASSERT_TRUE(queues.has_value());
    ASSERT_EQ(queues->size(), 40u);
    for (const NamedSpoolerPrinter& queue : *queues) {
        const int i = queue.name.mid(1).toInt();
        EXPECT_EQ(queue.printer.portName, QStringLiteral("SOCKET://127.0.0.1:%1").arg(9000 + i));
        EXPECT_EQ(queue.printer.driverName, QStringLiteral("Quillory TX-300"));
        EXPECT_EQ(queue.printer.online, i != 7) << queue.name.toStdString();
    }
    QStringList requests = server->AccessLogSince(before, 1);
    ASSERT_EQ(requests.size(), 1) << requests.join(u'\n').toStdString();
    EXPECT_TRUE(requests.front().contains(QStringLiteral("CUPS-Get-Printers"))) << requests.front().toStdString();

    before = server->AccessLogLines();
    for (const char* name : {"Q1", "Q7", "Q40"}) {
        const auto printer = spooler.GetPrinter(QString::fromLatin1(name));
        ASSERT_TRUE(printer.has_value()) << name;
        EXPECT_EQ(printer->online, std::strcmp(name, "Q7") != 0) << name;
    }
    requests = server->AccessLogSince(before, 3);
    ASSERT_EQ(requests.size(), 3) << requests.join(u'\n').toStdString();
    for (const QString& request : requests)
        EXPECT_TRUE(request.contains(QStringLiteral("Get-Printer-Attributes"))) << request.toStdString();
    QStringList sorted;
    for (const auto& queue : options.queues) sorted.append(queue.name);
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(spooler.PrinterNames(), sorted);
}

TEST_F(CupsSpoolerTest, TimeDataIsKeptPerPrinter) {
    const QString first = AddQueue("time", QStringLiteral("socket://127.0.0.1:9"));
    const QString second = AddQueue("time", QStringLiteral("socket://127.0.0.1:9"));
    EXPECT_FALSE(m_spooler->GetTimeData(first).has_value());
    // The bytes are '2', NUL, '0', NUL. The literal is split because "\x000" would read the second
    // zero as part of the escape, and the length 4 keeps the text from ending at the first NUL.
    ASSERT_TRUE(m_spooler->SetTimeData(first, QByteArray("2\x00"
                                                         "0\x00",
                                                         4)));
    ASSERT_TRUE(m_spooler->SetTimeData(second, "other"));
    EXPECT_EQ(m_spooler->GetTimeData(first), QByteArray("2\x00"
                                                        "0\x00",
                                                        4));
    EXPECT_EQ(m_spooler->GetTimeData(second), QByteArray("other"));
}

}  // namespace
}  // namespace ps
