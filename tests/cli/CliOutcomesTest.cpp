// Bad answers told apart from the outside: one printer fault per row, on the USB route and on
// the driver data channel (a socket printer), each with the exit code, the message on standard
// error and the outcome the exchange log gives the exchange that went wrong.

#include "CliRig.h"

namespace ps::test {
namespace {

QStringList LoggedOutcomes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList outcomes;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.isEmpty())
            outcomes.append(QJsonDocument::fromJson(line).object().value(QStringLiteral("outcome")).toString());
    return outcomes;
}

struct Route {
    const char* name;
    bool usb;
};

struct OutcomeCase {
    const char* name;
    std::function<void(emu::FaultPlan&)> fault;
    bool write;   // set BlackMark=On (a kept value) instead of get BlackMark
    int usbExit;  // on the USB route ...
    const char* usbSays;
    const char* usbLogs;
    int driverExit;  // ... and through the driver data channel
    const char* driverSays;
    const char* driverLogs;
};

// The outcomes as the command line says them. The page read on USB finds its reply by its prefix
// (bytes before it do no harm); the driver route takes a reply from its first byte.
const OutcomeCase kCases[] = {
    {"time-out", [](emu::FaultPlan& p) { p.silent = true; }, false, 5, "did not answer in time", "time-out", 5,
     "did not answer in time", "time-out"},
    {"short reply", [](emu::FaultPlan& p) { p.truncateTo = 7; }, false, 5, "did not answer properly", "short reply", 5,
     "did not answer properly", "short reply"},
    {"frame missing", [](emu::FaultPlan& p) { p.wrongPrefix = true; }, false, 5, "did not answer properly",
     "wrong reply", 5, "did not answer properly", "wrong reply"},
    {"garbage first", [](emu::FaultPlan& p) { p.garbageBefore = QByteArray("\x00\x7F\x1B", 3); }, false, 0, "", "reply",
     5, "did not answer properly", "wrong reply"},
    {"value kept", [](emu::FaultPlan& p) { p.ignoreSets = true; }, true, 1, "but the printer reads back 0", "reply", 1,
     "but the printer reads back 0", "reply"},
};

class CliOutcomes : public testing::TestWithParam<std::tuple<Route, OutcomeCase>> {};

TEST_P(CliOutcomes, EachFaultHasItsOwnExitMessageAndLoggedOutcome) {
    const auto& [route, c] = GetParam();
    std::unique_ptr<UsbCliRig> usb;
    std::unique_ptr<NetCliRig> net;
    emu::VirtualPrinter* printer = nullptr;
    QString name;
    QString log;
    if (route.usb) {
        usb = std::make_unique<UsbCliRig>();
        printer = usb->rig.printer.get();
        name = QStringLiteral("TX-300");
        log = usb->rig.dir.filePath(QStringLiteral("log.jsonl"));
    } else {
        net = std::make_unique<NetCliRig>(1);
        printer = net->printers.front().get();
        name = QStringLiteral("Net1");
        log = net->dir.filePath(QStringLiteral("log.jsonl"));
    }
    emu::FaultPlan plan;
    c.fault(plan);
    printer->SetFaults(plan);
    const QStringList arguments = c.write ? QStringList{QStringLiteral("set"), name, QStringLiteral("BlackMark=On")}
                                          : QStringList{QStringLiteral("get"), name, QStringLiteral("BlackMark")};
    const CliRun run = route.usb ? (*usb)(arguments + QStringList{QStringLiteral("--log"), log})
                                 : (*net)(arguments + QStringList{QStringLiteral("--log"), log});
    const int exit = route.usb ? c.usbExit : c.driverExit;
    const QLatin1String says(route.usb ? c.usbSays : c.driverSays);
    const QString logs = QLatin1String(route.usb ? c.usbLogs : c.driverLogs);
    EXPECT_EQ(run.exit, exit) << run.err.toStdString();
    if (says.isEmpty()) {
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    } else {
        EXPECT_TRUE(run.err.contains(says)) << run.err.toStdString();
    }
    const QStringList outcomes = LoggedOutcomes(log);
    // The exchange that went wrong is the last one logged (its reader's line, where there is one).
    ASSERT_FALSE(outcomes.isEmpty());
    EXPECT_EQ(outcomes.last(), logs) << outcomes.join(QLatin1Char(',')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Faults, CliOutcomes,
                         testing::Combine(testing::Values(Route{"usb", true}, Route{"driver", false}),
                                          testing::ValuesIn(kCases)),
                         [](const testing::TestParamInfo<std::tuple<Route, OutcomeCase>>& param) {
                             std::string name =
                                 std::string(std::get<0>(param.param).name) + "_" + std::get<1>(param.param).name;
                             for (char& ch : name)
                                 if (ch == ' ' || ch == '-') ch = '_';
                             return name;
                         });

}  // namespace
}  // namespace ps::test

namespace ps::test {
namespace {

// A printer that refuses the connection is said to be out of reach, not to be slow to answer.
TEST(CliOutcomes, ARefusedConnectionIsNamedAsSuch) {
    NetCliRig net(1);
    // The queue's port moves to one nothing listens on (port 1 is no service here).
    QFile ini(net.dir.filePath(QStringLiteral("printers.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    QByteArray text = ini.readAll();
    ini.close();
    text.replace(QByteArray("Port=SOCKET://127.0.0.1:") + QByteArray::number(net.servers.front()->Port()),
                 "Port=SOCKET://127.0.0.1:1");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(text);
    ini.close();
    const QString log = net.dir.filePath(QStringLiteral("log.jsonl"));
    const CliRun run =
        net({QStringLiteral("get"), QStringLiteral("Net1"), QStringLiteral("BlackMark"), QStringLiteral("--log"), log});
    EXPECT_EQ(run.exit, 5) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("could not be reached"))) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("in time"))) << run.err.toStdString();
    const QStringList outcomes = LoggedOutcomes(log);
    ASSERT_FALSE(outcomes.isEmpty());
    EXPECT_EQ(outcomes.last(), QStringLiteral("refused"));
}

}  // namespace
}  // namespace ps::test
