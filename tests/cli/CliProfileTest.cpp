// printer-settings-cli: export, backup, restore (identity checks, --check, the pre-restore
// backup) and apply to several printers, against the emulated printers.

#include "CliRig.h"
#include "cli/Profile.h"

#include <QJsonArray>
#include <QThread>

namespace ps::test {
namespace {

// Runs the command line in-process and judges each command by its exit status, its captured
// output, and what the emulated printer holds and has received afterwards. Most restore tests
// follow one path: take a profile with Backup, move the printer away from it with ChangeTwoItems,
// perhaps edit the file or set a fault, then restore and compare item values and write counts. The
// order matters: ChangeTwoItems clears the recorded frames, so Writes then counts what the command
// under test sent. The profile parser and the pre-restore backup store are also called directly,
// without a printer.
constexpr std::uint8_t kBlackMark = 0x24;   // Off/On
constexpr std::uint8_t kPrintSpeed = 0x08;  // 0 high, 1 standard, 2 low
// A frame with this prefix opens a write batch; Writes recognises writes by it alone.
const QByteArray kEnter("\x05\x01", 2);

// Counts batches, not items: two items of page 100 sent together count once. The count runs from
// the last ClearRecords, so a second command in the same test adds to the first one's count.
int Writes(const emu::VirtualPrinter& printer) {
    int count = 0;
    for (const emu::ReceivedFrame& frame : printer.Frames()) count += frame.bytes.startsWith(kEnter) ? 1 : 0;
    return count;
}

// Goes through the real backup command, so the restore tests also depend on its file format. A
// failure is only an EXPECT, because GoogleTest's ASSERT macros need a function that returns void;
// the caller then goes on with a path that may not exist.
QString Backup(UsbCliRig& cli) {
    const QString path = cli.rig.dir.filePath(QStringLiteral("profile.json"));
    const CliRun run = cli({QStringLiteral("backup"), QStringLiteral("TX-300"), QStringLiteral("-o"), path});
    EXPECT_EQ(run.exit, 0) << run.err.toStdString();
    return path;
}

// Rewrites one identity field of a profile file.
void EditIdentity(const QString& path, const QString& field, const QString& value) {
    QFile file(path);
    // A failed ASSERT leaves this helper only, not the calling test, which then runs on with the
    // unedited file.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    // Qt's toObject gives a separate object, so the edited identity has to be put back into root
    // below, or the change would be lost.
    QJsonObject identity = root.value(QStringLiteral("identity")).toObject();
    identity.insert(field, value);
    root.insert(QStringLiteral("identity"), identity);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file is flushed and closed when it goes out of scope here, so the next command reads the
    // whole document.
    file.write(QJsonDocument(root).toJson());
}

// Moves both items off their backed-up values, BlackMark from 0 to 1 and PrintSpeed from 1 to 2.
// The state is set directly, not through a command, and the records are cleared last, so a later
// Writes starts from zero.
void ChangeTwoItems(emu::VirtualPrinter& printer) {
    printer.Modify([](emu::PrinterState& state) {
        state.values[kBlackMark] = 1;
        state.values[kPrintSpeed] = 2;
    });
    printer.ClearRecords();
}

TEST(CliBackup, ProfileHoldsIdentityAndEveryReadableSetting) {
    UsbCliRig cli;
    // Without -o the profile itself goes to standard output, which is why the whole output can be
    // parsed as one.
    const CliRun run = cli({QStringLiteral("backup"), QStringLiteral("TX-300"), QStringLiteral("--json")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    const QJsonObject json = run.Json();
    EXPECT_EQ(json.value(QStringLiteral("version")).toInt(), 1);
    const QJsonObject identity = json.value(QStringLiteral("identity")).toObject();
    EXPECT_EQ(identity.value(QStringLiteral("model")).toString(), cli.rig.profile.model);
    EXPECT_EQ(identity.value(QStringLiteral("serial")).toString(), cli.rig.profile.serial);
    EXPECT_EQ(identity.value(QStringLiteral("mechanism")).toString(), QStringLiteral("A100"));
    // The fallback of -1 keeps a missing menuVersion from passing as the expected 0.
    EXPECT_EQ(identity.value(QStringLiteral("menuVersion")).toInt(-1), 0);
    EXPECT_FALSE(json.value(QStringLiteral("taken")).toString().isEmpty());
    const QJsonArray items = json.value(QStringLiteral("items")).toArray();
    // A lower bound, so the test still holds when the menu gains items.
    EXPECT_GE(items.size(), 30);
    // Without this flag the loop would pass silently if no item were named BlackMark.
    bool found = false;
    for (const QJsonValue& item : items) {
        const QJsonObject o = item.toObject();
        if (o.value(QStringLiteral("name")).toString() != QStringLiteral("BlackMark")) continue;
        found = true;
        EXPECT_EQ(o.value(QStringLiteral("id")).toString(), QStringLiteral("0x24"));
        EXPECT_EQ(o.value(QStringLiteral("page")).toInt(), 100);
        EXPECT_EQ(o.value(QStringLiteral("value")).toInt(), 0);
        EXPECT_EQ(o.value(QStringLiteral("title")).toString(), QStringLiteral("Off"));
    }
    EXPECT_TRUE(found);
}

TEST(CliRestore, ReturnsThePrinterToItsBackupWritingOnlyTheChangedItems) {
    UsbCliRig cli;
    const QString profile = Backup(cli);
    ChangeTwoItems(*cli.rig.printer);
    const CliRun run = cli({QStringLiteral("restore"), QStringLiteral("TX-300"), profile, QStringLiteral("--json")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(cli.rig.printer->ItemValue(kBlackMark), 0);
    EXPECT_EQ(cli.rig.printer->ItemValue(kPrintSpeed), 1);
    EXPECT_EQ(Writes(*cli.rig.printer), 1);  // both items of page 100 in one batch
    const QJsonObject json = run.Json();
    // Both changed items are found to differ, and both are read back after the write with the
    // profile's value.
    EXPECT_EQ(json.value(QStringLiteral("differing")).toInt(), 2);
    EXPECT_EQ(json.value(QStringLiteral("verified")).toInt(), 2);
    // The values before the restore are kept, and hold the changed ones.
    const QString kept = json.value(QStringLiteral("backup")).toString();
    ASSERT_TRUE(kept.startsWith(cli.services.stateFolder)) << kept.toStdString();
    QString error;
    // Loading the kept file with the program's own reader shows that it is a complete profile,
    // which a later restore could use.
    const std::optional<cli::Profile> before = cli::LoadProfile(kept, error);
    ASSERT_TRUE(before) << error.toStdString();
    bool sawChanged = false;
    for (const cli::ProfileItem& item : before->items)
        sawChanged |= item.name == QStringLiteral("BlackMark") && item.value == 1;
    EXPECT_TRUE(sawChanged);

    // The printer already matches the profile, so a repeated restore succeeds without a write.
    const CliRun again = cli({QStringLiteral("restore"), QStringLiteral("TX-300"), profile});
    EXPECT_EQ(again.exit, 0);
    EXPECT_TRUE(again.out.contains(QStringLiteral("nothing to change"))) << again.out.toStdString();
    // Still 1, since the records were not cleared: the only batch is that of the first restore.
    EXPECT_EQ(Writes(*cli.rig.printer), 1);
}

TEST(CliRestore, CheckShowsTheChangesAndWritesNothing) {
    UsbCliRig cli;
    const QString profile = Backup(cli);
    ChangeTwoItems(*cli.rig.printer);
    const CliRun run = cli({QStringLiteral("restore"), QStringLiteral("TX-300"), profile, QStringLiteral("--check"),
                            QStringLiteral("--json")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(Writes(*cli.rig.printer), 0);
    // The changed value is still there, so the check left the printer as it found it.
    EXPECT_EQ(cli.rig.printer->ItemValue(kBlackMark), 1);
    const QJsonArray items = run.Json().value(QStringLiteral("items")).toArray();
    // An ASSERT, since at(0) below needs an entry. Two items were changed, so two are listed,
    // although the profile holds many more.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0).toObject().value(QStringLiteral("status")).toString(), QStringLiteral("would-change"));
    // A real restore keeps its backup under this folder. Its absence shows that --check left no
    // pre-restore backup behind.
    EXPECT_FALSE(QDir(cli.services.stateFolder).exists());
}

// One way for a profile to belong to another printer: the identity key to overwrite, the foreign
// value to put there, and the option that lets the restore go ahead all the same.
struct IdentityCase {
    const char* field;
    const char* value;
    const char* allowing;
};

class CliRestoreIdentity : public testing::TestWithParam<IdentityCase> {};

// Runs the same restore twice, first without and then with the option. The refusal has to name
// that option in its message and come before any write; the second run shows that the identity was
// the only obstacle.
TEST_P(CliRestoreIdentity, AnotherModelOrACloneIsRefusedUnlessAllowed) {
    UsbCliRig cli;
    const QString profile = Backup(cli);
    EditIdentity(profile, QLatin1String(GetParam().field), QLatin1String(GetParam().value));
    ChangeTwoItems(*cli.rig.printer);
    const CliRun refused = cli({QStringLiteral("restore"), QStringLiteral("TX-300"), profile});
    EXPECT_EQ(refused.exit, 4);
    EXPECT_TRUE(refused.err.contains(QLatin1String(GetParam().allowing))) << refused.err.toStdString();
    EXPECT_EQ(Writes(*cli.rig.printer), 0);
    const CliRun allowed =
        cli({QStringLiteral("restore"), QStringLiteral("TX-300"), profile, QLatin1String(GetParam().allowing)});
    EXPECT_EQ(allowed.exit, 0) << allowed.err.toStdString();
    EXPECT_EQ(cli.rig.printer->ItemValue(kBlackMark), 0);
}

// Each mismatch has its own option: a different model needs --force, a different serial number
// needs --clone.
INSTANTIATE_TEST_SUITE_P(Kinds, CliRestoreIdentity,
                         testing::Values(IdentityCase{"model", "TX-999", "--force"},
                                         IdentityCase{"serial", "QY20249999", "--clone"}),
                         [](const testing::TestParamInfo<IdentityCase>& caseInfo) {
                             // The field name becomes the end of the test's name. GoogleTest wants
                             // these unique and made of letters, digits and underscores, so a new
                             // case with a field used already needs another naming rule.
                             return std::string(caseInfo.param.field);
                         });

TEST(CliRestore, DamagedProfileIsBadInput) {
    UsbCliRig cli;
    const QString path = cli.rig.dir.filePath(QStringLiteral("bad.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Well-formed JSON with a model that fits the printer; the fault lies in the value, a text
    // where a whole number is needed.
    file.write(R"({"identity": {"model": "TX-300"}, "items": [{"page": 100, "value": "high"}]})");
    // Closing flushes the text before the command opens the file by its path.
    file.close();
    const CliRun run = cli({QStringLiteral("restore"), QStringLiteral("TX-300"), path});
    EXPECT_EQ(run.exit, 2);
    EXPECT_EQ(Writes(*cli.rig.printer), 0);
}

// The number is kept as JSON text, so a case can hold one that no 32-bit integer could, and the
// accepted ones can be compared digit by digit.
struct ValueCase {
    const char* json;
    bool taken;
};
class ProfileValue : public testing::TestWithParam<ValueCase> {};

// Values are 32-bit whole numbers; anything else is refused with a message, never cut to fit.
TEST_P(ProfileValue, OnlyWholeNumbersOf32BitsAreTaken) {
    // The least that the parser accepts around a value: an empty identity object and one item with
    // only a page. The case's text is pasted in unquoted, so it is read as a JSON number.
    const QByteArray text =
        QByteArray(R"({"identity": {}, "items": [{"page": 100, "value": )") + GetParam().json + "}]}";
    QString error;
    const std::optional<cli::Profile> profile = cli::ProfileFromJson(text, error);
    // Has to be an ASSERT: if a value were taken or refused against expectation, the branches
    // below would test the wrong thing.
    ASSERT_EQ(profile.has_value(), GetParam().taken) << error.toStdString();
    if (profile)
        EXPECT_EQ(QByteArray::number(profile->items.at(0).value), QByteArray(GetParam().json));
    else
        EXPECT_TRUE(error.contains(QStringLiteral("whole-number value"))) << error.toStdString();
}

// The first two are the limits of a signed 32-bit number, the next two lie one step outside. Cut
// to 32 bits, 2147483648 would turn into -2147483648, so a silent cut would show up here as a
// value taken. The two with exponents exceed even 64 bits, and 2.5 is in range but not whole.
INSTANTIATE_TEST_SUITE_P(Edges, ProfileValue,
                         testing::Values(ValueCase{"2147483647", true}, ValueCase{"-2147483648", true},
                                         ValueCase{"2147483648", false}, ValueCase{"-2147483649", false},
                                         ValueCase{"1e20", false}, ValueCase{"-1e300", false},
                                         ValueCase{"2.5", false}));

// The text to parse, and a part of the message that has to come back; the rest of the wording is
// free to change.
struct ShapeCase {
    const char* json;
    const char* says;
};
class ProfileShape : public testing::TestWithParam<ShapeCase> {};

// What is not a profile says what it is instead, never "no error occurred".
TEST_P(ProfileShape, WhatIsNoProfileSaysWhatItIs) {
    QString error;
    EXPECT_FALSE(cli::ProfileFromJson(GetParam().json, error).has_value());
    EXPECT_TRUE(error.contains(QLatin1String(GetParam().says))) << error.toStdString();
    // An array is valid JSON, so Qt's parser reports no error for it. Passing on the parser's own
    // text would tell the user that nothing was wrong.
    EXPECT_FALSE(error.contains(QStringLiteral("no error"))) << error.toStdString();
}

// Covers three kinds of failure: text that does not parse, which is reported with a byte position;
// text that parses but is an array, even an empty one; and an object that lacks what a profile
// needs. White space alone counts as an empty file.
INSTANTIATE_TEST_SUITE_P(Shapes, ProfileShape,
                         testing::Values(ShapeCase{R"([{"page": 100, "index": 0, "value": 1}])", "a JSON array"},
                                         ShapeCase{"[]", "a JSON array"}, ShapeCase{R"("text")", "at byte"},
                                         ShapeCase{R"({"items": [)", "at byte"}, ShapeCase{" \n", "the file is empty"},
                                         ShapeCase{R"({"items": []})", "no identity or no items"}));

TEST(CliRestore, PreRestoreBackupsKeepTheNewestFive) {
    UsbCliRig cli;
    // Only the printer's name is filled in, and no printer is read: the test is about the stored
    // files, not their content.
    cli::Profile profile;
    profile.printer = QStringLiteral("TX-300");
    QString error;
    QStringList paths;
    // Two more than the limit: with a limit of 5, seven are saved and the two oldest have to go.
    for (int i = 0; i < cli::kKeptBackups + 2; ++i) {
        paths.append(cli::SaveRestoreBackup(cli.services, profile, error));
        // An empty path means that saving failed, with the reason in error.
        ASSERT_FALSE(paths.back().isEmpty()) << error.toStdString();
        QThread::msleep(2);  // distinct names
    }
    const QFileInfo newest(paths.back());
    // Counts every JSON file in the folder of the newest backup, so it also fails if too many old
    // ones are removed.
    EXPECT_EQ(newest.dir().entryList({QStringLiteral("*.json")}, QDir::Files).size(), cli::kKeptBackups);
    EXPECT_TRUE(newest.exists());
    EXPECT_FALSE(QFileInfo::exists(paths.front()));
}

TEST(CliApply, SeveralNetworkPrintersInParallelWithOneOffline) {
    // Three printers that answer, Net1 to Net3, and Offline1, which is only declared.
    NetCliRig net(3, 1);
    // The profile: Net1 as it is, then Net2 and Net3 changed.
    const QString profile = net.dir.filePath(QStringLiteral("profile.json"));
    const CliRun backup = net({QStringLiteral("backup"), QStringLiteral("Net1"), QStringLiteral("-o"), profile});
    ASSERT_EQ(backup.exit, 0) << backup.err.toStdString();
    // Starts at 1 to leave Net1 as the profile describes it; it is the printer with nothing to
    // change.
    for (size_t i = 1; i < net.printers.size(); ++i) {
        net.printers[i]->Modify([](emu::PrinterState& state) { state.values[kBlackMark] = 1; });
        net.printers[i]->ClearRecords();
    }
    // Offline1 stands between two working printers, so Net3 shows that the run goes on after a
    // failure. With 3 jobs for 4 printers, one has to wait for a free job.
    const CliRun run = net({QStringLiteral("apply"), profile, QStringLiteral("Net1"), QStringLiteral("Net2"),
                            QStringLiteral("Offline1"), QStringLiteral("Net3"), QStringLiteral("--jobs"),
                            QStringLiteral("3"), QStringLiteral("--json")});
    // One offline printer decides the exit status of the whole run, though the others are brought
    // up to date.
    EXPECT_EQ(run.exit, 3) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("Offline1")));
    const QJsonArray printers = run.Json().value(QStringLiteral("printers")).toArray();
    ASSERT_EQ(printers.size(), 4);
    // Results are listed in the order of the command line, whichever printer finishes first: index
    // 2 is Offline1 and index 3 is Net3.
    EXPECT_EQ(printers.at(0).toObject().value(QStringLiteral("differing")).toInt(), 0);
    EXPECT_EQ(printers.at(1).toObject().value(QStringLiteral("verified")).toInt(), 1);
    EXPECT_EQ(printers.at(2).toObject().value(QStringLiteral("exitCode")).toInt(), 3);
    EXPECT_EQ(printers.at(3).toObject().value(QStringLiteral("verified")).toInt(), 1);
    for (size_t i = 0; i < net.printers.size(); ++i) EXPECT_EQ(net.printers[i]->ItemValue(kBlackMark), 0) << i;
    EXPECT_EQ(Writes(*net.printers[1]), 1);
}

TEST(CliApply, APrinterNamedTwiceIsRefusedBeforeAnythingIsSent) {
    UsbCliRig cli;
    const QString profile = Backup(cli);
    ChangeTwoItems(*cli.rig.printer);
    // The two names differ only in case and mean the same queue, so names have to be compared
    // without regard to case.
    const CliRun run = cli({QStringLiteral("apply"), profile, QStringLiteral("TX-300"), QStringLiteral("tx-300")});
    EXPECT_EQ(run.exit, 2);
    EXPECT_EQ(Writes(*cli.rig.printer), 0);
}

TEST(CliApply, ProgressGoesToAStandardErrorThatIsATerminalOnly) {
    NetCliRig net(2);
    const QString profile = net.dir.filePath(QStringLiteral("profile.json"));
    ASSERT_EQ(net({QStringLiteral("backup"), QStringLiteral("Net1"), QStringLiteral("-o"), profile}).exit, 0);
    net.printers[1]->Modify([](emu::PrinterState& state) { state.values[kBlackMark] = 1; });
    const QStringList apply{QStringLiteral("apply"), profile, QStringLiteral("Net1"), QStringLiteral("Net2")};
    QString terminal;
    // The last argument says that the error stream is a terminal. RunCli passes false there, so
    // this run needs an Output of its own.
    cli::Output toTerminal([](const QString&) {}, [&terminal](const QString& text) { terminal += text; }, true);
    EXPECT_EQ(cli::Run(apply, net.services, toTerminal), 0);
    // Net1 matches the profile and still counts as done; the one item written is BlackMark on
    // Net2.
    EXPECT_TRUE(terminal.contains(QStringLiteral("2 of 2 printers done, 1 items written"))) << terminal.toStdString();
    // The first apply set the item back to 0. Changing it again gives the piped run real work, so
    // its silence is not just for want of anything to do.
    net.printers[1]->Modify([](emu::PrinterState& state) { state.values[kBlackMark] = 1; });
    const CliRun piped = net(apply);
    EXPECT_EQ(piped.exit, 0);
    EXPECT_TRUE(piped.err.isEmpty()) << piped.err.toStdString();
}

TEST(CliExport, WritesTheCurrentValuesFileOfTheExportRunMode) {
    UsbCliRig cli;
    // Moves the item off its backed-up Off, so that the file has to show the value now in the
    // printer.
    cli.rig.printer->Modify([](emu::PrinterState& state) { state.values[kBlackMark] = 1; });
    const QString path = cli.rig.dir.filePath(QStringLiteral("values.ini"));
    const CliRun run =
        cli({QStringLiteral("export"), QStringLiteral("TX-300"), QStringLiteral("-o"), path, QStringLiteral("--json")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(run.Json().value(QStringLiteral("file")).toString(), path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file's lines end in CR LF; splitting at both leaves no stray CR in the comparisons.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 17);
    EXPECT_EQ(lines.at(0), QStringLiteral("[CurrentValues]"));
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("Time = ")));
    EXPECT_EQ(lines.at(2 + 12), QStringLiteral("12 = Current :On"));
}

}  // namespace
}  // namespace ps::test

namespace ps::test {
namespace {

// Sets one item's value in a profile file.
void EditValue(const QString& path, const QString& name, int value) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonArray items = root.value(QStringLiteral("items")).toArray();
    for (qsizetype i = 0; i < items.size(); ++i) {
        QJsonObject item = items.at(i).toObject();
        // If no item has this name, the file is written back with the same values and nothing is
        // reported, so callers have to spell the name as the profile does.
        if (item.value(QStringLiteral("name")).toString() == name) item.insert(QStringLiteral("value"), value);
        // Like the object above it, item is a separate copy and has to be put back into the array.
        items.replace(i, item);
    }
    root.insert(QStringLiteral("items"), items);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(root).toJson());
}

// A restore writes nothing that its own backup could not hold, so every write can be undone.
TEST(CliRestore, AnItemThePrinterGivesNoValueForBeforehandIsNotWritten) {
    UsbCliRig cli;
    const QString profile = Backup(cli);
    ChangeTwoItems(*cli.rig.printer);
    emu::FaultPlan omit;
    // A one-byte list of ids: the printer leaves BlackMark out of its answers, while its stored
    // value stays 1.
    omit.omitIds = QByteArray(1, static_cast<char>(kBlackMark));
    // Set only after Backup, which needs the full answers so that the profile holds BlackMark.
    cli.rig.printer->SetFaults(omit);
    const CliRun run = cli({QStringLiteral("restore"), QStringLiteral("TX-300"), profile});
    EXPECT_EQ(run.exit, 5) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("gave no value for BlackMark"))) << run.err.toStdString();
    EXPECT_EQ(Writes(*cli.rig.printer), 0);
    // PrintSpeed could be read and does differ, yet it keeps its 2: one unreadable item stops the
    // whole restore, not just its own write.
    EXPECT_EQ(cli.rig.printer->ItemValue(kPrintSpeed), 2);
}

// A cut model name is no model to compare with: the printer did not answer properly.
TEST(CliRestore, ACutModelReplyIsNoAnswerNotAnotherModel) {
    UsbCliRig cli;
    const QString profile = Backup(cli);
    ChangeTwoItems(*cli.rig.printer);
    emu::FaultPlan cut;
    // Limits the cut to replies to this one request, so the other exchanges still work.
    cut.onlyFor = QByteArray("\x04\x0F", 2);
    cut.truncateTo = 15;
    cli.rig.printer->SetFaults(cut);
    const CliRun run = cli({QStringLiteral("restore"), QStringLiteral("TX-300"), profile});
    // Exit 5, not the 4 of a different model: a cut name must not lead the user to try --force.
    EXPECT_EQ(run.exit, 5) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("did not answer properly"))) << run.err.toStdString();
    EXPECT_EQ(Writes(*cli.rig.printer), 0);
}

// apply refuses a value the item does not allow as set does, and names an item whose write the
// printer did not take.
TEST(CliApply, ARefusedValueIsBadInputAndAKeptValueIsNamed) {
    NetCliRig net(2);
    const QString profile = net.dir.filePath(QStringLiteral("profile.json"));
    ASSERT_EQ(net({QStringLiteral("backup"), QStringLiteral("Net1"), QStringLiteral("-o"), profile}).exit, 0);
    // PrintSpeed takes 0 to 2, so 7 is well-formed in the file but not allowed by the item.
    EditValue(profile, QStringLiteral("PrintSpeed"), 7);
    const CliRun refused = net({QStringLiteral("apply"), profile, QStringLiteral("Net1")});
    EXPECT_EQ(refused.exit, 2) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("PrintSpeed: the value 7 is not allowed")))
        << refused.err.toStdString();

    // Back to the value both printers hold, so that BlackMark on Net2 is the only difference left.
    EditValue(profile, QStringLiteral("PrintSpeed"), 1);
    net.printers[1]->Modify([](emu::PrinterState& state) { state.values[kBlackMark] = 1; });
    emu::FaultPlan ignoring;
    // The printer accepts the write but keeps its old value, so only reading back can show the
    // failure.
    ignoring.ignoreSets = true;
    net.printers[1]->SetFaults(ignoring);
    const CliRun kept = net({QStringLiteral("apply"), profile, QStringLiteral("Net1"), QStringLiteral("Net2")});
    EXPECT_EQ(kept.exit, 1) << kept.err.toStdString();
    // The message names printer, item and both values: 0 from the profile was written, and the
    // printer still holds 1.
    EXPECT_TRUE(kept.err.contains(QStringLiteral("Net2: BlackMark: wrote 0 but the printer reads back 1")))
        << kept.err.toStdString();
    EXPECT_TRUE(kept.out.contains(QStringLiteral("BlackMark"))) << kept.out.toStdString();
}

}  // namespace
}  // namespace ps::test
