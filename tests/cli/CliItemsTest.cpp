// printer-settings-cli: help, version, exit codes, list, items, get and set against the
// emulated USB printer (page read route) and a network printer (driver data channel route).

#include "CliRig.h"

#include <QJsonArray>

namespace ps::test {
namespace {

// Runs the commands through RunCli or a rig with emulated printers behind it, and compares what
// the user sees (exit code, text, JSON) with what the printer holds and which frames it received.
// Modify and SetFaults prepare the printer and so come before the command under test.
// FramesStartingWith counts received commands by their first bytes, which shows whether a refused
// or checked set really sent no write. The exit codes expected are 0 for success, 1 for a set that
// was not confirmed, 2 for bad usage, and 3 for a printer that is missing, offline or whose menu
// is not yet known.
constexpr std::uint8_t kBlackMark = 0x24;   // BaseItem13, set head 02 0C, Off/On
constexpr std::uint8_t kPrintSpeed = 0x08;  // 0 high, 1 standard, 2 low

// Counts over all the frames the printer lists, not only those of the latest command, so a test
// that runs several commands sees their sum. A shorter head matches more: 05 03 takes in every
// frame that 05 03 01 does.
int FramesStartingWith(const emu::VirtualPrinter& printer, const QByteArray& head) {
    int count = 0;
    for (const emu::ReceivedFrame& frame : printer.Frames()) count += frame.bytes.startsWith(head) ? 1 : 0;
    return count;
}

// A set that writes sends this head once, so a count of 1 means one write session and 0 means
// nothing was written. The length is explicit, so the bytes do not depend on a terminator.
const QByteArray kEnter("\x05\x01", 2);

// The services are left as constructed, with no rig behind them: version and help have to work
// without a printer.
TEST(CliHelp, VersionAndGeneralHelp) {
    cli::Services none;
    const CliRun version = RunCli(none, {QStringLiteral("--version")});
    EXPECT_EQ(version.exit, 0);
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("printer-settings-cli "))) << version.out.toStdString();
    const CliRun help = RunCli(none, {QStringLiteral("--help")});
    EXPECT_EQ(help.exit, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("Exit codes:")));
    EXPECT_TRUE(help.out.contains(QStringLiteral("5  communication failure")));
}

// The parameter is the command's name as typed.
class CliCommandHelp : public testing::TestWithParam<const char*> {};

// The usage line must start with the command's own name, so a command that falls back to the
// general help fails.
TEST_P(CliCommandHelp, EveryCommandExplainsItself) {
    cli::Services none;
    const CliRun run = RunCli(none, {QLatin1String(GetParam()), QStringLiteral("--help")});
    EXPECT_EQ(run.exit, 0);
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("Usage: printer-settings-cli ") + QLatin1String(GetParam())))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Exit codes:")));
}

// The names are listed by hand, so a new command is covered only once it is added here.
INSTANTIATE_TEST_SUITE_P(All, CliCommandHelp,
                         testing::Values("list", "items", "get", "set", "export", "backup", "restore", "apply", "menu",
                                         "check-menu", "doctor", "counters", "clock", "dry-time", "lock"));

TEST(CliUsage, UnknownCommandOrOptionIsBadUsage) {
    cli::Services none;
    EXPECT_EQ(RunCli(none, {QStringLiteral("frobnicate")}).exit, 2);
    // The unknown option comes before --json, yet the failure still has to give a JSON document on
    // standard output beside the message on standard error.
    const CliRun option = RunCli(none, {QStringLiteral("list"), QStringLiteral("--frob"), QStringLiteral("--json")});
    EXPECT_EQ(option.exit, 2);
    EXPECT_TRUE(option.err.contains(QStringLiteral("--frob")));
    EXPECT_EQ(option.Json().value(QStringLiteral("version")).toInt(), 1);
}

TEST(CliList, ListsThePrinterWithItsRoute) {
    UsbCliRig cli;
    const CliRun run = cli({QStringLiteral("list"), QStringLiteral("--json")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    const QJsonObject json = run.Json();
    EXPECT_EQ(json.value(QStringLiteral("version")).toInt(), 1);
    const QJsonArray printers = json.value(QStringLiteral("printers")).toArray();
    ASSERT_EQ(printers.size(), 1);
    const QJsonObject printer = printers.at(0).toObject();
    EXPECT_EQ(printer.value(QStringLiteral("name")).toString(), QStringLiteral("TX-300"));
    EXPECT_EQ(printer.value(QStringLiteral("port")).toString(), cli.rig.portName);
    EXPECT_TRUE(printer.value(QStringLiteral("online")).toBool());
    EXPECT_EQ(printer.value(QStringLiteral("model")).toString(), QStringLiteral("TX-300"));
    // The menu version expected is 0, which is also what a missing field would read as. The
    // default of -1 tells the two apart.
    EXPECT_EQ(printer.value(QStringLiteral("menuVersion")).toInt(-1), 0);
    EXPECT_EQ(printer.value(QStringLiteral("route")).toString(), QStringLiteral("usb"));
}

// Without --page one page of 15 items is listed. Positions count from zero, so index 12 is the
// thirteenth item, the same one that "100:12" names in the tests below.
TEST(CliItems, ListsAPageWithItsAllowedValues) {
    UsbCliRig cli;
    const CliRun run = cli({QStringLiteral("items"), QStringLiteral("TX-300"), QStringLiteral("--json")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    const QJsonArray items = run.Json().value(QStringLiteral("items")).toArray();
    EXPECT_EQ(items.size(), 15);
    const QJsonObject blackMark = items.at(12).toObject();
    EXPECT_EQ(blackMark.value(QStringLiteral("name")).toString(), QStringLiteral("BlackMark"));
    EXPECT_EQ(blackMark.value(QStringLiteral("id")).toString(), QStringLiteral("0x24"));
    const QJsonArray values = blackMark.value(QStringLiteral("values")).toArray();
    ASSERT_EQ(values.size(), 2);
    EXPECT_EQ(values.at(1).toObject().value(QStringLiteral("title")).toString(), QStringLiteral("On"));
    // A page number the menu does not have is bad usage, not an empty list.
    EXPECT_EQ(
        cli({QStringLiteral("items"), QStringLiteral("TX-300"), QStringLiteral("--page"), QStringLiteral("7")}).exit,
        2);
}

TEST(CliList, NamesAloneOneALine) {
    UsbCliRig cli;
    const CliRun run = cli({QStringLiteral("list"), QStringLiteral("--names")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    // Compared as a whole, so a heading, a second column or a missing last newline would fail.
    EXPECT_EQ(run.out, QStringLiteral("TX-300\n"));
    // The JSON document does not change with it.
    const CliRun json = cli({QStringLiteral("list"), QStringLiteral("--names"), QStringLiteral("--json")});
    const QJsonObject printer = json.Json().value(QStringLiteral("printers")).toArray().at(0).toObject();
    EXPECT_EQ(printer.value(QStringLiteral("name")).toString(), QStringLiteral("TX-300"));
    EXPECT_EQ(printer.value(QStringLiteral("route")).toString(), QStringLiteral("usb"));
}

// Empty pieces are dropped, so the final newline does not count as a line. Blank lines inside the
// output go unnoticed for the same reason.
QStringList Lines(const QString& text) {
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Without an item --names prints the items' names; with items it prints the titles of their values
// instead. The JSON list serves as the reference, which ties the text to the same items in the
// same order.
TEST(CliItems, NamesAloneAreTheItemsOrTheTitlesOfTheirValues) {
    UsbCliRig cli;
    const CliRun all = cli({QStringLiteral("items"), QStringLiteral("TX-300"), QStringLiteral("--page"),
                            QStringLiteral("all"), QStringLiteral("--names")});
    ASSERT_EQ(all.exit, 0) << all.err.toStdString();
    const QJsonArray items = cli({QStringLiteral("items"), QStringLiteral("TX-300"), QStringLiteral("--page"),
                                  QStringLiteral("all"), QStringLiteral("--json")})
                                 .Json()
                                 .value(QStringLiteral("items"))
                                 .toArray();
    QStringList names;
    for (const QJsonValue& item : items) names.append(item.toObject().value(QStringLiteral("name")).toString());
    EXPECT_EQ(Lines(all.out), names);
    EXPECT_TRUE(names.contains(QStringLiteral("BlackMark")));

    struct Case {
        QStringList items;
        QStringList names;
    };
    // The first case shows that the name's case does not matter. In the second, 0x24 and 100:12
    // are the same item, and its titles come twice: repeats are kept, in the order asked.
    for (const Case& c :
         {Case{{QStringLiteral("blackmark")}, {QStringLiteral("Off"), QStringLiteral("On")}},
          Case{{QStringLiteral("0x24"), QStringLiteral("100:12")},
               {QStringLiteral("Off"), QStringLiteral("On"), QStringLiteral("Off"), QStringLiteral("On")}}}) {
        const CliRun run = cli(QStringList{QStringLiteral("items"), QStringLiteral("TX-300")} + c.items +
                               QStringList{QStringLiteral("--names")});
        ASSERT_EQ(run.exit, 0) << run.err.toStdString();
        EXPECT_EQ(Lines(run.out), c.names) << c.items.join(u' ').toStdString();
    }
    const CliRun flags = cli(
        {QStringLiteral("items"), QStringLiteral("TX-300"), QStringLiteral("BeeperAlerts"), QStringLiteral("--names")});
    // For an item made of flags the names are those of the single flags, eight here, not of their
    // combinations.
    EXPECT_EQ(Lines(flags.out).size(), 8);
    EXPECT_TRUE(Lines(flags.out).contains(QStringLiteral("Paper end"))) << flags.out.toStdString();
    // The item's table without --names.
    const CliRun one = cli({QStringLiteral("items"), QStringLiteral("TX-300"), QStringLiteral("BlackMark")});
    EXPECT_EQ(Lines(one.out).size(), 2) << one.out.toStdString();
    EXPECT_TRUE(one.out.contains(QStringLiteral("0 (Off), 1 (On)"))) << one.out.toStdString();

    EXPECT_EQ(cli({QStringLiteral("items"), QStringLiteral("TX-300"), QStringLiteral("NoSuchItem"),
                   QStringLiteral("--names")})
                  .exit,
              2);
    // An item and a page exclude each other, even though both are valid when given alone.
    EXPECT_EQ(cli({QStringLiteral("items"), QStringLiteral("TX-300"), QStringLiteral("BlackMark"),
                   QStringLiteral("--page"), QStringLiteral("0")})
                  .exit,
              2);
    // Reading the names sent nothing: the menu came with the driver.
    EXPECT_TRUE(cli.rig.printer->Frames().empty());
}

// --offline: the menu already known, and not one byte to the printer. The TX-300 driver's menu
// of version 1 stands for the menu the printer carries, fetched on first use.
TEST(CliItems, OfflineSendsNothingAndFailsUntilThePrintersMenuIsKept) {
    EmulatorRigOptions options;
    options.menuFile = QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings_v1.Dat");
    UsbCliRig cli(options);
    // Kept in one list so that the runs before and after the fetch differ only in what is known by
    // then.
    const QStringList offline{QStringLiteral("items"), QStringLiteral("TX-300"),  QStringLiteral("--page"),
                              QStringLiteral("all"),   QStringLiteral("--names"), QStringLiteral("--offline")};
    const CliRun before = cli(offline);
    // An unknown menu counts as not found. Standard output stays empty, so a caller that reads
    // names from it gets none rather than a partial list.
    EXPECT_EQ(before.exit, 3);
    EXPECT_TRUE(before.err.contains(QStringLiteral("not been fetched"))) << before.err.toStdString();
    EXPECT_TRUE(before.out.isEmpty());
    EXPECT_TRUE(cli.rig.printer->Frames().empty());

    const CliRun fetching = cli({QStringLiteral("items"), QStringLiteral("TX-300"), QStringLiteral("--page"),
                                 QStringLiteral("all"), QStringLiteral("--names")});
    ASSERT_EQ(fetching.exit, 0) << fetching.err.toStdString();
    // The offline runs below are measured against this count. It must be above zero, or the menu
    // would not have come from the printer and the test would prove nothing.
    const size_t framesAfterFetch = cli.rig.printer->Frames().size();
    EXPECT_GT(framesAfterFetch, 0u);

    const CliRun after = cli(offline);
    ASSERT_EQ(after.exit, 0) << after.err.toStdString();
    // The kept menu must give exactly the text that the fetching run gave.
    EXPECT_EQ(after.out, fetching.out);
    const CliRun values = cli({QStringLiteral("items"), QStringLiteral("TX-300"), QStringLiteral("BlackMark"),
                               QStringLiteral("--names"), QStringLiteral("--offline")});
    EXPECT_EQ(Lines(values.out), (QStringList{QStringLiteral("Off"), QStringLiteral("On")}));
    EXPECT_EQ(cli.rig.printer->Frames().size(), framesAfterFetch);
}

// With the printer offline the plain command fails, but --offline succeeds without an earlier
// fetch, because this rig's menu comes with the driver.
TEST(CliItems, OfflineListsTheKnownMenuOfAPausedQueue) {
    EmulatorRigOptions options;
    options.offline = true;
    UsbCliRig cli(options);
    EXPECT_EQ(cli({QStringLiteral("items"), QStringLiteral("TX-300")}).exit, 3);
    const CliRun run = cli(
        {QStringLiteral("items"), QStringLiteral("TX-300"), QStringLiteral("--names"), QStringLiteral("--offline")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(Lines(run.out).size(), 15);
    EXPECT_TRUE(cli.rig.printer->Frames().empty());
}

// The parameter is one way to spell the same item on the command line.
class CliItemNames : public testing::TestWithParam<const char*> {};

TEST_P(CliItemNames, NameIdAndPageIndexNameTheSameItem) {
    UsbCliRig cli;
    // Set to 1 because a missing value field would read as 0 and could pass for Off.
    cli.rig.printer->Modify([](emu::PrinterState& state) { state.values[kBlackMark] = 1; });
    const CliRun run =
        cli({QStringLiteral("get"), QStringLiteral("TX-300"), QLatin1String(GetParam()), QStringLiteral("--json")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    const QJsonArray items = run.Json().value(QStringLiteral("items")).toArray();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("BlackMark"));
    EXPECT_EQ(items.at(0).toObject().value(QStringLiteral("value")).toInt(), 1);
    EXPECT_EQ(items.at(0).toObject().value(QStringLiteral("valueTitle")).toString(), QStringLiteral("On"));
}

// The plain name, the name in mixed case, the hexadecimal id, and page:index with the page written
// as 100 or as 1. The index counts from zero.
INSTANTIATE_TEST_SUITE_P(Forms, CliItemNames, testing::Values("BlackMark", "bLaCkMaRk", "0x24", "100:12", "1:12"));

// Separates the two failures: an item the menu lacks, or an index past the end of its page, exits
// 2, and a printer that is not there exits 3. With --json the latter also carries an error field.
TEST(CliGet, UnknownItemIsBadUsageAndMissingPrinterIsNotFound) {
    UsbCliRig cli;
    EXPECT_EQ(cli({QStringLiteral("get"), QStringLiteral("TX-300"), QStringLiteral("NoSuchItem")}).exit, 2);
    EXPECT_EQ(cli({QStringLiteral("get"), QStringLiteral("TX-300"), QStringLiteral("100:99")}).exit, 2);
    const CliRun missing = cli({QStringLiteral("get"), QStringLiteral("Nowhere"), QStringLiteral("--json")});
    EXPECT_EQ(missing.exit, 3);
    EXPECT_TRUE(missing.Json().contains(QStringLiteral("error")));
}

TEST(CliGet, OfflinePrinterIsNotFound) {
    EmulatorRigOptions options;
    options.offline = true;
    UsbCliRig cli(options);
    const CliRun run = cli({QStringLiteral("get"), QStringLiteral("TX-300")});
    EXPECT_EQ(run.exit, 3);
    // A missing printer gives the same exit code, so the message has to say which of the two it
    // was.
    EXPECT_TRUE(run.err.contains(QStringLiteral("offline")));
}

TEST(CliGet, EverySettingWithoutItemsReadInOnePagePerPage) {
    UsbCliRig cli;
    const CliRun run = cli({QStringLiteral("get"), QStringLiteral("TX-300"), QStringLiteral("--json")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(run.Json().value(QStringLiteral("route")).toString(), QStringLiteral("usb"));
    // One page holds 15 items, so 30 or more shows that the read went beyond the first page.
    EXPECT_GE(run.Json().value(QStringLiteral("items")).toArray().size(), 30);
    // The USB route: one page read per page, no single-item reads.
    EXPECT_EQ(FramesStartingWith(*cli.rig.printer, QByteArray("\x05\x03\x01", 3)), 0);
}

// The value as typed after the equals sign, in UTF-8, and the number the printer should then hold.
struct ValueCase {
    const char* text;
    std::int32_t expected;
};

// Each parameter is one spelling of Off or On for the same item.
class CliSetValues : public testing::TestWithParam<ValueCase> {};

TEST_P(CliSetValues, NumberOrTitleInAnyLanguageIsWrittenAndConfirmed) {
    UsbCliRig cli;
    // The printer starts at the opposite value: for an expected 1 it holds 0, and for 0 it holds
    // 1. The check below can then pass only if the write took place. This works because the item
    // has just these two values.
    cli.rig.printer->Modify([](emu::PrinterState& state) { state.values[kBlackMark] = 1 - GetParam().expected; });
    const CliRun run =
        cli({QStringLiteral("set"), QStringLiteral("TX-300"),
             QStringLiteral("BlackMark=") + QString::fromUtf8(GetParam().text), QStringLiteral("--json")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    // Asks the printer itself; the JSON checks that follow cover what the command reports about
    // it.
    EXPECT_EQ(cli.rig.printer->ItemValue(kBlackMark), GetParam().expected);
    const QJsonObject item = run.Json().value(QStringLiteral("items")).toArray().at(0).toObject();
    EXPECT_EQ(item.value(QStringLiteral("status")).toString(), QStringLiteral("confirmed"));
    EXPECT_EQ(item.value(QStringLiteral("readBack")).toInt(), GetParam().expected);
    EXPECT_EQ(FramesStartingWith(*cli.rig.printer, kEnter), 1);
}

// Numbers in decimal and hexadecimal, then titles in either case and in English, Simplified and
// Traditional Chinese and Japanese, without choosing a language first.
INSTANTIATE_TEST_SUITE_P(Forms, CliSetValues,
                         testing::Values(ValueCase{"1", 1}, ValueCase{"0x0", 0}, ValueCase{"on", 1},
                                         ValueCase{"OFF", 0}, ValueCase{"开启", 1}, ValueCase{"關閉", 0},
                                         ValueCase{"オン", 1}),
                         [](const testing::TestParamInfo<ValueCase>& caseInfo) {
                             // Test names may hold only ASCII letters, digits and underscores,
                             // which the Chinese and Japanese titles are not, so the index names
                             // the case: "case0", "case1" and so on.
                             return "case" + std::to_string(caseInfo.index);
                         });

// The refused value stands second. That no write began shows that all assignments are checked
// before the first is sent, so LineSpacing is not changed on its own.
TEST(CliSet, ValueTheRuleDoesNotAllowIsRefusedBeforeAnythingIsSent) {
    UsbCliRig cli;
    const CliRun run = cli({QStringLiteral("set"), QStringLiteral("TX-300"), QStringLiteral("LineSpacing=24"),
                            QStringLiteral("BlackMark=2")});
    EXPECT_EQ(run.exit, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("BlackMark"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("0 (Off), 1 (On)"))) << run.err.toStdString();
    EXPECT_EQ(FramesStartingWith(*cli.rig.printer, kEnter), 0);
    // An assignment without an equals sign is bad usage too.
    EXPECT_EQ(cli({QStringLiteral("set"), QStringLiteral("TX-300"), QStringLiteral("BlackMark")}).exit, 2);
}

// Each title stands for one bit, and the printer gets them combined: 0x800000 | 0x200000 is
// 0xA00000. The titles are matched without regard to case, as "cover open" shows.
TEST(CliSet, FlagItemTakesTitlesJoinedByPlus) {
    UsbCliRig cli;
    const CliRun run =
        cli({QStringLiteral("set"), QStringLiteral("TX-300"), QStringLiteral("BeeperAlerts=Paper end+cover open")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(cli.rig.printer->ItemValue(0x0E), 0x800000 | 0x200000);
}

// The emulated printer ignores writes, so asking for 1 reads back 0. That is reported as a
// mismatch, with the item named on standard error and the value found in the JSON.
TEST(CliSet, PrinterThatReadsBackAnotherValueExitsOneNamingTheItem) {
    UsbCliRig cli;
    emu::FaultPlan plan;
    plan.ignoreSets = true;
    cli.rig.printer->SetFaults(plan);
    const CliRun run = cli(
        {QStringLiteral("set"), QStringLiteral("TX-300"), QStringLiteral("BlackMark=On"), QStringLiteral("--json")});
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("BlackMark"))) << run.err.toStdString();
    const QJsonObject item = run.Json().value(QStringLiteral("items")).toArray().at(0).toObject();
    EXPECT_EQ(item.value(QStringLiteral("status")).toString(), QStringLiteral("mismatch"));
    EXPECT_EQ(item.value(QStringLiteral("readBack")).toInt(), 0);
}

// Only frames that start with 05 03 go unanswered, so the write arrives but its result cannot be
// read. The command must then claim neither success nor a mismatch, and it exits 1 although the
// printer holds the new value.
TEST(CliSet, WriteWithoutAReadBackIsUnconfirmed) {
    UsbCliRig cli;
    emu::FaultPlan plan;
    plan.silent = true;
    plan.onlyFor = QByteArray("\x05\x03", 2);  // value reads go unanswered
    cli.rig.printer->SetFaults(plan);
    const CliRun run = cli(
        {QStringLiteral("set"), QStringLiteral("TX-300"), QStringLiteral("BlackMark=On"), QStringLiteral("--json")});
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("BlackMark"))) << run.err.toStdString();
    EXPECT_EQ(
        run.Json().value(QStringLiteral("items")).toArray().at(0).toObject().value(QStringLiteral("status")).toString(),
        QStringLiteral("unconfirmed"));
    EXPECT_EQ(cli.rig.printer->ItemValue(kBlackMark), 1);  // the write itself went through
}

// One item differs from the value asked for and the other already has it, so both outcomes appear
// in one run. The old value is reported for each, and a pending change still exits 0.
TEST(CliSet, CheckSaysWhatWouldChangeAndWritesNothing) {
    UsbCliRig cli;
    cli.rig.printer->Modify([](emu::PrinterState& state) {
        // PrintSpeed starts at 2, the value asked for below, and BlackMark at 0, so only BlackMark
        // would change.
        state.values[kBlackMark] = 0;
        state.values[kPrintSpeed] = 2;
    });
    const CliRun run = cli({QStringLiteral("set"), QStringLiteral("TX-300"), QStringLiteral("BlackMark=On"),
                            QStringLiteral("PrintSpeed=2"), QStringLiteral("--check"), QStringLiteral("--json")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(cli.rig.printer->ItemValue(kBlackMark), 0);
    // The unchanged value alone would not show that no write session was opened; the frame count
    // does.
    EXPECT_EQ(FramesStartingWith(*cli.rig.printer, kEnter), 0);
    const QJsonObject json = run.Json();
    EXPECT_TRUE(json.value(QStringLiteral("check")).toBool());
    const QJsonArray items = json.value(QStringLiteral("items")).toArray();
    ASSERT_EQ(items.size(), 2);
    const QJsonObject blackMark = items.at(0).toObject();
    EXPECT_EQ(blackMark.value(QStringLiteral("status")).toString(), QStringLiteral("would-change"));
    EXPECT_EQ(blackMark.value(QStringLiteral("from")).toInt(), 0);
    EXPECT_EQ(blackMark.value(QStringLiteral("fromTitle")).toString(), QStringLiteral("Off"));
    EXPECT_EQ(blackMark.value(QStringLiteral("value")).toInt(), 1);
    EXPECT_EQ(items.at(1).toObject().value(QStringLiteral("status")).toString(), QStringLiteral("unchanged"));
    EXPECT_EQ(items.at(1).toObject().value(QStringLiteral("from")).toInt(), 2);
}

// Writes by id and title, checks the value in the printer, then reads it back by name, so both
// directions of the channel are covered.
TEST(CliNetwork, ReadsAndWritesThroughTheDriverChannel) {
    NetCliRig cli(1);
    const CliRun set = cli({QStringLiteral("set"), QStringLiteral("Net1"), QStringLiteral("0x24=On")});
    ASSERT_EQ(set.exit, 0) << set.err.toStdString();
    EXPECT_EQ(cli.printers[0]->ItemValue(kBlackMark), 1);
    const CliRun get =
        cli({QStringLiteral("get"), QStringLiteral("Net1"), QStringLiteral("BlackMark"), QStringLiteral("--json")});
    ASSERT_EQ(get.exit, 0) << get.err.toStdString();
    // The JSON calls this route "driver-channel", while the exchange log spells it
    // "driver/socket". They are separate texts, and each has its own test.
    EXPECT_EQ(get.Json().value(QStringLiteral("route")).toString(), QStringLiteral("driver-channel"));
    EXPECT_EQ(
        get.Json().value(QStringLiteral("items")).toArray().at(0).toObject().value(QStringLiteral("value")).toInt(), 1);
}

}  // namespace
}  // namespace ps::test
