// printer-settings-cli: menu, check-menu, doctor and the tool commands against the emulated
// USB printer.

#include "CliRig.h"
#include "menu/IniFile.h"

#include <QJsonArray>
#include <QProcess>

namespace ps::test {
namespace {

// Runs the menu, check-menu, doctor and tool commands in-process and checks their exit status,
// their output and, where it matters, the emulated printer's state or the frames it received.
// Menus with a fault come from WriteMenu, which changes a piece of text in a working menu. Some
// cases also start the separate menu checker program on the same file, to hold both programs to
// the same answer. The tests that fetch a menu, or must not fetch one, give the rig the
// version-one menu below.
const QString kMenuV1 = QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings_v1.Dat");

// Replaces every occurrence of the text, not just the first. The check that it occurs at all
// catches an edit that would do nothing because the menu has changed. The result goes to
// edited.Dat in the given folder each time, so a second call with the same folder overwrites the
// first menu: run the command on one before writing the next.
QString WriteMenu(const QTemporaryDir& dir, const QString& fromMenu, const QString& from, const QString& to) {
    QFile in(fromMenu);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(in.readAll());
    EXPECT_TRUE(text.contains(from));
    text.replace(from, to);
    const QString path = dir.filePath(QStringLiteral("edited.Dat"));
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text.toUtf8());
    return path;
}

TEST(CliCheckMenu, ListsTheMenuAsPrinterMenuCheckDoes) {
    cli::Services none;
    UsbCliRig cli;
    const CliRun run = cli({QStringLiteral("check-menu"), kSampleMenu, QStringLiteral("--json")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_GE(run.Json().value(QStringLiteral("settings")).toInt(), 30);
    // The readable listing is carried as one string inside the JSON, so it can be searched as
    // text.
    EXPECT_TRUE(run.Json().value(QStringLiteral("report")).toString().contains(QStringLiteral("BlackMark")));
    EXPECT_TRUE(run.Json().value(QStringLiteral("ruleErrors")).toArray().isEmpty());
}

TEST(CliCheckMenu, RuleErrorsExitOneAndAnUnusableMenuTwo) {
    UsbCliRig cli;
    QTemporaryDir dir;
    // The doubled backslash stands for a backslash and an r in the file itself, which separate the
    // entries 0=Off and 1=On. The edit puts x where the first entry's number belongs.
    const QString badEnum =
        WriteMenu(dir, kSampleMenu, QStringLiteral("Rule.EN=0=Off\\r1=On"), QStringLiteral("Rule.EN=x=Off\\r1=On"));
    // A bad rule still leaves a menu that can be listed, hence exit 1 and not 2.
    const CliRun errors = cli({QStringLiteral("check-menu"), badEnum});
    EXPECT_EQ(errors.exit, 1);
    EXPECT_TRUE(errors.err.contains(QStringLiteral("rule error"))) << errors.err.toStdString();
    // A step of 0 makes the whole menu unusable, which gives the same exit status as a missing
    // file.
    const QString badSerial = WriteMenu(dir, kSampleMenu, QStringLiteral("Step=1"), QStringLiteral("Step=0"));
    EXPECT_EQ(cli({QStringLiteral("check-menu"), badSerial}).exit, 2);
    EXPECT_EQ(cli({QStringLiteral("check-menu"), dir.filePath(QStringLiteral("missing.Dat"))}).exit, 2);
}

// A mechanism code the mechanism table does not know is a warning: said on stderr and in the
// JSON, the exit status as without it. The menu checker program says it alike.
TEST(CliCheckMenu, AnUnknownMechanismCodeIsAWarning) {
    UsbCliRig cli;
    QTemporaryDir dir;
    // The unchanged menu has to give no warning first, so that the one below can only come from
    // the edit.
    EXPECT_TRUE(cli({QStringLiteral("check-menu"), kSampleMenu, QStringLiteral("--json")})
                    .Json()
                    .value(QStringLiteral("warnings"))
                    .toArray()
                    .isEmpty());
    const QString menu =
        WriteMenu(dir, kSampleMenu, QStringLiteral("SettingCommand=A100"), QStringLiteral("SettingCommand=A999"));
    const CliRun run = cli({QStringLiteral("check-menu"), menu, QStringLiteral("--json")});
    EXPECT_EQ(run.exit, 0) << run.err.toStdString();
    const QJsonArray warnings = run.Json().value(QStringLiteral("warnings")).toArray();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().toString().contains(QStringLiteral("\"A999\"")))
        << warnings.first().toString().toStdString();
    // The warning goes to standard error even with --json, so standard output stays a single JSON
    // document.
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("warning: %1: SettingCommand").arg(menu))) << run.err.toStdString();

    QProcess checker;
    checker.start(QStringLiteral(PS_MENU_CHECK_PROGRAM), {menu});
    // Waits up to 60 seconds; the result is also false if the program could not be started.
    ASSERT_TRUE(checker.waitForFinished(60000));
    const QString err = QString::fromUtf8(checker.readAllStandardError());
    EXPECT_EQ(checker.exitCode(), 0) << err.toStdString();
    // Compares the whole error output, so the checker may say nothing beyond this one line, and
    // its wording has to match the command's JSON. Both texts go into one arg call, which keeps a
    // percent sign in the path from being taken for a placeholder.
    EXPECT_EQ(err, QStringLiteral("warning: %1: %2\n").arg(menu, warnings.first().toString()));
    EXPECT_TRUE(checker.readAllStandardOutput().contains("mechanism A999"));
}

TEST(CliDoctor, AnUnknownMechanismCodeIsAWarningNotAFailure) {
    UsbCliRig cli;
    QTemporaryDir dir;
    // The copy that the rig installed for the driver. Doctor takes no menu path, so the fault has
    // to be put into this file.
    const QString driverMenu = cli.rig.dir.filePath(QStringLiteral("drivers/3/TX-300_Settings.Dat"));
    const QString edited =
        WriteMenu(dir, driverMenu, QStringLiteral("SettingCommand=A100"), QStringLiteral("SettingCommand=A999"));
    // QFile::copy does not overwrite an existing file, so the old menu has to be removed first.
    ASSERT_TRUE(QFile::remove(driverMenu) && QFile::copy(edited, driverMenu));

    const CliRun run = cli({QStringLiteral("doctor"), QStringLiteral("--json")});
    EXPECT_EQ(run.exit, 0) << run.out.toStdString();
    // Stays empty if no such check is listed; ok then reads as false and the expectations below
    // fail.
    QJsonObject warning;
    for (const QJsonValue& check : run.Json().value(QStringLiteral("checks")).toArray())
        if (check.toObject().value(QStringLiteral("check")).toString() == QLatin1String("mechanism TX-300"))
            warning = check.toObject();
    EXPECT_TRUE(warning.value(QStringLiteral("ok")).toBool());
    EXPECT_TRUE(warning.value(QStringLiteral("warning")).toBool());
    EXPECT_TRUE(warning.value(QStringLiteral("detail")).toString().contains(QStringLiteral("\"A999\"")));
    // The suggested fix has to name the file in use, not just the printer.
    EXPECT_TRUE(warning.value(QStringLiteral("fix")).toString().contains(driverMenu));

    const CliRun text = cli({QStringLiteral("doctor"), QStringLiteral("TX-300")});
    EXPECT_EQ(text.exit, 0) << text.out.toStdString();
    // The leading line break pins the word warn to the start of a line.
    EXPECT_TRUE(text.out.contains(QStringLiteral("\nwarn mechanism TX-300: SettingCommand \"A999\"")))
        << text.out.toStdString();
    // A known code says nothing.
    EXPECT_FALSE(
        UsbCliRig()({QStringLiteral("doctor"), QStringLiteral("TX-300")}).out.contains(QStringLiteral("mechanism")));
}

// A file that is no menu (a binary file, a text of another kind, an empty file) would load as
// a menu of no items and no rule errors: it is reported, exit 2, by both checkers.
TEST(CliCheckMenu, AFileThatIsNoMenuIsReported) {
    UsbCliRig cli;
    QTemporaryDir dir;
    QByteArray binary;
    // Since 37 is odd, each run of 256 steps yields every byte value once, zero bytes included: 0,
    // 37, 74 and so on. The 4096 bytes hold 16 such runs.
    for (int i = 0; i < 4096; ++i) binary.append(static_cast<char>((i * 37) & 0xFF));
    const QList<std::pair<QString, QByteArray>> files = {{QStringLiteral("binary.Dat"), binary},
                                                         {QStringLiteral("other.ini"), "[Desktop Entry]\nName=x\n"},
                                                         {QStringLiteral("empty.Dat"), QByteArray()}};
    for (const auto& [name, bytes] : files) {
        const QString path = dir.filePath(name);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        // Closed before either checker runs, so that both read the complete file.
        out.close();
        const CliRun run = cli({QStringLiteral("check-menu"), path});
        EXPECT_EQ(run.exit, 2) << name.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("no menu file")))
            << name.toStdString() << ": " << run.err.toStdString();
        QProcess checker;
        checker.start(QStringLiteral(PS_MENU_CHECK_PROGRAM), {path});
        ASSERT_TRUE(checker.waitForFinished(60000));
        EXPECT_EQ(checker.exitCode(), 2) << name.toStdString();
        EXPECT_TRUE(checker.readAllStandardError().contains("no menu file")) << name.toStdString();
    }
}

TEST(CliMenu, SaysWhereTheMenuCameFrom) {
    UsbCliRig cli;
    const CliRun run = cli({QStringLiteral("menu"), QStringLiteral("TX-300"), QStringLiteral("--json")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(run.Json().value(QStringLiteral("source")).toString(), QStringLiteral("driver"));
    // The fallback of -1 keeps a missing version from passing as 0.
    EXPECT_EQ(run.Json().value(QStringLiteral("menuVersion")).toInt(-1), 0);
    // A version-0 menu comes with the driver: there is nothing to fetch.
    EXPECT_EQ(cli({QStringLiteral("menu"), QStringLiteral("TX-300"), QStringLiteral("--refresh")}).exit, 2);
}

TEST(CliMenu, RefreshFetchesTheMenuOfAVersionOnePrinterAfresh) {
    EmulatorRigOptions options;
    // With this menu the printer itself is the source, so the command has to ask the device for
    // the file.
    options.menuFile = kMenuV1;
    UsbCliRig cli(options);
    const CliRun first = cli({QStringLiteral("menu"), QStringLiteral("TX-300"), QStringLiteral("--json")});
    ASSERT_EQ(first.exit, 0) << first.err.toStdString();
    EXPECT_EQ(first.Json().value(QStringLiteral("source")).toString(), QStringLiteral("printer"));
    EXPECT_TRUE(first.Json().value(QStringLiteral("fetchedNow")).toBool());  // there was no copy yet
    const QString file = first.Json().value(QStringLiteral("menuFile")).toString();
    ASSERT_TRUE(QFileInfo::exists(file));
    // The second run finds the copy stored by the first and fetches nothing.
    const CliRun kept = cli({QStringLiteral("menu"), QStringLiteral("TX-300"), QStringLiteral("--json")});
    EXPECT_FALSE(kept.Json().value(QStringLiteral("fetchedNow")).toBool());
    // Drops the frames of the first fetch, so the count below belongs to the refresh alone.
    cli.rig.printer->ClearRecords();
    const CliRun refreshed =
        cli({QStringLiteral("menu"), QStringLiteral("TX-300"), QStringLiteral("--refresh"), QStringLiteral("--json")});
    ASSERT_EQ(refreshed.exit, 0) << refreshed.err.toStdString();
    EXPECT_TRUE(refreshed.Json().value(QStringLiteral("fetchedNow")).toBool());
    int fileRequests = 0;
    // Compares the whole frame, not a prefix, so a longer frame that starts with the same two
    // bytes is not counted.
    for (const emu::ReceivedFrame& frame : cli.rig.printer->Frames())
        fileRequests += frame.bytes == QByteArray("\x06\x03", 2) ? 1 : 0;
    // Exactly one: none would mean that the stored copy was used again, two that the file was
    // asked for twice.
    EXPECT_EQ(fileRequests, 1);
}

TEST(CliDoctor, EveryCheckPassesOnAWorkingPrinter) {
    UsbCliRig cli;
    const CliRun run = cli({QStringLiteral("doctor"), QStringLiteral("--json")});
    EXPECT_EQ(run.exit, 0) << run.out.toStdString();
    const QJsonArray checks = run.Json().value(QStringLiteral("checks")).toArray();
    QStringList names;
    // Collects names only; that the checks passed is shown by the exit status.
    for (const QJsonValue& check : checks) names << check.toObject().value(QStringLiteral("check")).toString();
    EXPECT_TRUE(names.contains(QStringLiteral("spooler")));
    EXPECT_TRUE(names.contains(QStringLiteral("queue TX-300")));
    EXPECT_TRUE(names.contains(QStringLiteral("menu TX-300")));
    EXPECT_TRUE(names.contains(QStringLiteral("answer TX-300")));
    // The USB check is named after the port, unlike the others, which carry the queue's name.
    EXPECT_TRUE(names.contains(QStringLiteral("usb ") + cli.rig.portName));
}

// An offline queue is not asked: what only the printer could tell is not tried, and the queue's
// check alone fails.
TEST(CliDoctor, AnOfflineQueueFailsWithItsFixAndIsNotAsked) {
    EmulatorRigOptions options;
    options.offline = true;
    options.menuFile = kMenuV1;  // the printer's own menu, never fetched yet
    UsbCliRig cli(options);
    const CliRun run = cli({QStringLiteral("doctor"), QStringLiteral("TX-300")});
    EXPECT_EQ(run.exit, 3);
    EXPECT_TRUE(run.out.contains(QStringLiteral("FAIL queue TX-300"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("cupsenable TX-300")));
    // Ends before the reason, which is left open here; the answer check below has its reason
    // tested in full.
    EXPECT_TRUE(run.out.contains(QStringLiteral("skip menu TX-300: not tried:"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("skip answer TX-300: not tried: the queue is offline")))
        << run.out.toStdString();
    // No frame at all may reach the printer, be it a status request or a menu fetch.
    EXPECT_TRUE(cli.rig.printer->Frames().empty());
}

TEST(CliTools, CountersClockDryTimeAndLock) {
    UsbCliRig cli;
    // A count set by hand, so that the answer can only come from this printer.
    cli.rig.printer->Modify([](emu::PrinterState& state) { state.totalPages = 1234; });
    const CliRun counters = cli({QStringLiteral("counters"), QStringLiteral("TX-300"), QStringLiteral("--json")});
    ASSERT_EQ(counters.exit, 0) << counters.err.toStdString();
    EXPECT_EQ(counters.Json().value(QStringLiteral("totalPages")).toInt(), 1234);

    const CliRun clock = cli({QStringLiteral("clock"), QStringLiteral("TX-300"), QStringLiteral("--json")});
    ASSERT_EQ(clock.exit, 0) << clock.err.toStdString();
    // Only the length is checked: 19 characters fit a date and time to the second, 10 for the
    // date, 1 between and 8 for the time.
    EXPECT_EQ(clock.Json().value(QStringLiteral("clock")).toString().size(), 19);

    const CliRun dry =
        cli({QStringLiteral("dry-time"), QStringLiteral("TX-300"), QStringLiteral("3"), QStringLiteral("--json")});
    ASSERT_EQ(dry.exit, 0) << dry.err.toStdString();
    EXPECT_EQ(dry.Json().value(QStringLiteral("position")).toInt(), 3);
    // The argument is a position, not the value itself: position 3 ends up in the printer as 150.
    EXPECT_EQ(cli.rig.printer->State().dryingTime, 150);
    // A position that is not offered is bad input, exit 2, like the unknown lock action further
    // down.
    EXPECT_EQ(cli({QStringLiteral("dry-time"), QStringLiteral("TX-300"), QStringLiteral("9")}).exit, 2);

    const CliRun lock = cli({QStringLiteral("lock"), QStringLiteral("TX-300"), QStringLiteral("release-paper-box"),
                             QStringLiteral("--json")});
    ASSERT_EQ(lock.exit, 0) << lock.err.toStdString();
    EXPECT_EQ(lock.Json().value(QStringLiteral("action")).toString(), QStringLiteral("release-paper-box"));
    // The JSON only repeats the action's name; the printer's own state shows that it was carried
    // out.
    EXPECT_FALSE(cli.rig.printer->State().paperBoxLocked);
    EXPECT_EQ(cli({QStringLiteral("lock"), QStringLiteral("TX-300"), QStringLiteral("open-sesame")}).exit, 2);
}

// Each command takes its dialog's step: the two-ink counters pause the menu's SleepBeforeRead
// before each counter, the clock and the drying time are asked at once.
TEST(CliTools, PauseBeforeAReadAsTheToolsDialogDoes) {
    UsbCliRig cli;
    // The rig was built with the same default options, so this is the menu its commands use.
    // Reading the pause from it keeps the test right if the menu's value changes.
    const std::optional<IniFile> menu = IniFile::Open(EmulatorRigOptions().menuFile);
    ASSERT_TRUE(menu.has_value());
    const std::int64_t pause =
        menu->ReadInteger(QStringLiteral("GlobalSettings"), QStringLiteral("SleepBeforeRead"), 0);
    // With a pause of 0 the lower bound below would hold for any run and prove nothing.
    ASSERT_GT(pause, 0);
    // Measures on the rig's clock, the one handed to the commands as their own. It also requires
    // exit 0, since a command that fails early would look fast.
    const auto elapsed = [&](const QStringList& arguments) {
        const std::int64_t start = cli.rig.clock.NowMs();
        EXPECT_EQ(cli(arguments).exit, 0) << arguments.join(QLatin1Char(' ')).toStdString();
        return cli.rig.clock.NowMs() - start;
    };
    const std::int64_t counters = elapsed({QStringLiteral("counters"), QStringLiteral("TX-300")});
    const std::int64_t clock = elapsed({QStringLiteral("clock"), QStringLiteral("TX-300")});
    // Without a position the command only reads the drying time and sets nothing.
    const std::int64_t dry = elapsed({QStringLiteral("dry-time"), QStringLiteral("TX-300")});
    // With a pause of 500 ms, for example, the three counters have to take at least 1500 ms.
    EXPECT_GE(counters, 3 * pause);  // total, cartridge and ink
    EXPECT_LT(clock, pause);
    EXPECT_LT(dry, pause);
}

}  // namespace
}  // namespace ps::test
