// Item value exchange, the read/write worker and the driver data channel, against an emulated
// printer on an emulated USB bus.

#include "comm/DriverChannel.h"
#include "comm/SchemeExchange.h"
#include "menu/IniFile.h"
#include "protocol/Command.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "support/Answers.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include "support/EmulatorRig.h"
#include "support/MenuFixture.h"
#include "support/SocketQueue.h"

namespace ps {
namespace {

// Exchanges item values with an emulated printer and checks the outcome from several sides: the
// value in the menu, the value the printer holds, and the read counters in the program's ini.
// Tests typically build a rig, prepare values or faults on its printer, choose the page and item
// in the context, and then run the exchange. Faults stay set on the printer, so a test that
// changes behaviour midway calls SetFaults again. Other tests give raw reply bytes to the page
// parser, export a page to a file, or address the printer by name through the driver channel and
// spooler.
std::int32_t IniCount(const AppContext& context, const char* key) {
    const std::optional<IniFile> ini = IniFile::Open(context.programIniFile);
    // A missing ini and a missing key both give -99, which stays distinct from the real entries 0,
    // 1 and -1.
    return ini ? ini->ReadInteger(QStringLiteral("ReadPrinter"), QLatin1String(key), -99) : -99;
}

// The instruction is hex text, and its first byte is the key of the item in the emulator's value
// table: "24" gives 0x24. Text that decodes to nothing gives 0.
std::uint8_t IdOf(const TSettingItem& item) {
    const QByteArray id = HexString2AnsiString(item.GetInstruction, false);
    return id.isEmpty() ? 0 : static_cast<std::uint8_t>(id[0]);
}

TEST(Exchange, PageReadStoresThePrintersValues) {
    test::EmulatorRig rig;
    ASSERT_TRUE(rig.loaded);
    AppContext& context = *rig.context;
    // Give the printer values other than the menu's defaults.
    rig.printer->Modify([](emu::PrinterState& s) {
        s.values[0x01] = 9;
        s.values[0x02] = 70;
    });
    ASSERT_TRUE(GetPrinterValues_ForPage(context, 0, 100));
    for (int i = 0; i < context.menu->GetItemLength(100); ++i) {
        TSettingItem item;
        context.menu->GetItem(100, i, item);
        // The expected value comes from the emulator and not from the menu, so items left at their
        // defaults are checked as well as the two changed above.
        const std::optional<std::int32_t> onPrinter = rig.printer->ItemValue(IdOf(item));
        ASSERT_TRUE(onPrinter.has_value()) << item.Name.toStdString();
        EXPECT_EQ(item.ValueCurrent, *onPrinter) << item.Name.toStdString();
    }
    // A page read counts as one read however many items it carries. Last is -1 after success and 0
    // after failure.
    EXPECT_EQ(IniCount(context, "Count"), 1);
    EXPECT_EQ(IniCount(context, "Last"), -1);
    EXPECT_EQ(context.readCounter, 1);
    EXPECT_TRUE(context.lastReadResult);
}

TEST(Exchange, SetThenReadBackThroughTheWorker) {
    test::EmulatorRig rig;
    AppContext& context = *rig.context;
    context.currentPageId = 100;
    context.currentItemIndex = 0;
    TSettingItem item;
    context.menu->GetItem(100, 0, item);
    // The last value of the item's own rule is one the menu allows; back() needs that list to be
    // non-empty.
    const std::int32_t newValue = item.RuleValues.RuleValue.back();

    QByteArray reply(1024, '\0');
    std::int32_t replyLength = 0;
    // With readReply off the buffer and length are passed along but no reply is asked for, so the
    // read-back below is a separate exchange.
    ASSERT_TRUE(DoWriteAndReadPrinter(
        context, 0, WorkerHexToBytes(BuildItemSetCommand(context.menu->GlobalInfos(), item, newValue)), reply,
        replyLength, {.readReply = false}));
    EXPECT_EQ(IniCount(context, "Count"), 0);  // a write-only exchange reads nothing
    std::int32_t value = -1;
    ASSERT_TRUE(test::TakeValue(value, GetItemValueFromUSBPrinter(context, 0)));
    EXPECT_EQ(value, newValue);
    // Asking the emulator directly proves that the write reached the printer, which the read-back
    // alone would not if it returned a remembered value.
    EXPECT_EQ(rig.printer->ItemValue(IdOf(item)), newValue);
    EXPECT_EQ(IniCount(context, "Count"), 1);
}

TEST(Exchange, SilenceFailsCountsAndSwitchesConfirmationOff) {
    test::EmulatorRig rig;
    AppContext& context = *rig.context;
    context.currentPageId = 100;
    emu::FaultPlan silent;
    silent.silent = true;
    rig.printer->SetFaults(silent);

    // 1234 is a marker: a failed read must leave the caller's variable as it was.
    std::int32_t value = 1234;
    EXPECT_FALSE(test::TakeValue(value, GetItemValueFromUSBPrinter(context, 0)));
    EXPECT_EQ(value, 1234);
    // A failed read is counted too; Last is what tells it from a successful one.
    EXPECT_EQ(IniCount(context, "Count"), 1);
    EXPECT_EQ(IniCount(context, "Last"), 0);
    EXPECT_FALSE(context.lastReadResult);
    // The sample menu keeps confirmation on after a failed read (ReadOnLastFail is not 0).
    EXPECT_FALSE(context.menu->GlobalInfos().AffirmReadDisable);
}

TEST(Exchange, AfterAFailedReadTheShortTimeOutApplies) {
    test::EmulatorRig rig;
    AppContext& context = *rig.context;
    QFile::remove(rig.dir.filePath(QStringLiteral("menu0.Dat")));
    // ReadOnLastFail 0: one failed read switches confirmation off and with it to 1500 ms.
    QFile original(QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings.Dat"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    QByteArray text = original.readAll();
    // The new lines go right after the section header so that they belong to [GlobalSettings]; the
    // assertion on ReadOnLastFail below confirms that the loader saw them.
    text.replace("[GlobalSettings]", "[GlobalSettings]\nReadOnLastFail=0\nTimeOutPage=3500\nWriteReadDelay=0");
    QFile changed(rig.dir.filePath(QStringLiteral("menu0.Dat")));
    ASSERT_TRUE(changed.open(QIODevice::WriteOnly));
    changed.write(text);
    // Closing flushes the text to disk, which has to happen before the menu is loaded from the
    // same path.
    changed.close();
    // The context needs a new menu loaded from the edited file, since changing the file alone does
    // not alter settings already in memory.
    context.NewMenu().LoadFromFile(changed.fileName());
    context.menu->LoadPrinterMenu(changed.fileName());
    ASSERT_EQ(context.menu->GlobalInfos().ReadOnLastFail, 0);

    emu::FaultPlan slow;
    slow.replyDelayMs = 2500;  // inside 3500 ms, outside 1500 ms
    rig.printer->SetFaults(slow);
    context.currentPageId = 100;
    std::int32_t value = 0;
    EXPECT_TRUE(test::TakeValue(value, GetItemValueFromUSBPrinter(context, 0)));

    emu::FaultPlan silent;
    silent.silent = true;
    // A count of 1 spends the silence on a single exchange, which is enough to switch confirmation
    // off when ReadOnLastFail is 0.
    silent.count = 1;
    rig.printer->SetFaults(silent);
    EXPECT_FALSE(test::TakeValue(value, GetItemValueFromUSBPrinter(context, 0)));
    EXPECT_TRUE(context.menu->GlobalInfos().AffirmReadDisable);

    // The same 2500 ms delay that passed the first read now has to fail, so the changed limit is
    // the one difference between the two.
    rig.printer->SetFaults(slow);
    EXPECT_FALSE(test::TakeValue(value, GetItemValueFromUSBPrinter(context, 0)));  // now 2500 ms is too slow
}

TEST(Exchange, WaitsFromTheMenuAreBounded) {
    // A damaged (or hostile, for a menu fetched from the printer) menu: sums that overflow and
    // waits of weeks. A silent printer still ends the exchange within the bounds.
    const struct {
        // These values reach the ends of the 32-bit range: 2147483647 ms alone would be about 24.8
        // days.
        const char* settings;
    } cases[] = {
        {"TimeOutPage=2147483000\nWriteReadDelay=-1"},
        {"TimeOutPage=-2147483000\nWriteReadDelay=2147483647"},
        {"SleepBeforeRead=-1"},  // read as an unsigned count: seven weeks
    };
    for (const auto& c : cases) {
        test::EmulatorRig rig;
        AppContext& context = *rig.context;
        QFile original(QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings.Dat"));
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        QByteArray text = original.readAll();
        text.replace("[GlobalSettings]", "[GlobalSettings]\n" + QByteArray(c.settings));
        QFile changed(rig.dir.filePath(QStringLiteral("menu0.Dat")));
        ASSERT_TRUE(changed.open(QIODevice::WriteOnly));
        changed.write(text);
        changed.close();
        context.NewMenu().LoadFromFile(changed.fileName());
        context.menu->LoadPrinterMenu(changed.fileName());

        emu::FaultPlan silent;
        silent.silent = true;
        rig.printer->SetFaults(silent);
        context.currentPageId = 100;
        std::int32_t value = 0;
        // Time is taken from the rig's clock, so the bound is measured in the time the exchange
        // itself sees.
        const std::int64_t start = rig.clock.NowMs();
        EXPECT_FALSE(test::TakeValue(value, GetItemValueFromUSBPrinter(context, 0))) << c.settings;
        // The bound leaves room for two waits of the longest permitted length plus one second for
        // everything else.
        EXPECT_LE(rig.clock.NowMs() - start, 2 * kLongestMenuWaitMs + 1000) << c.settings;
    }
}

TEST(Exchange, ReplyFaults) {
    const struct {
        const char* name;
        emu::FaultPlan plan;
        bool pageReadSucceeds;
    } cases[] = {
        {"garbage before the reply",
         [] {
             emu::FaultPlan p;
             // The length is given because the garbage begins with a zero byte. The parser has to
             // skip all three bytes to find the reply's prefix.
             p.garbageBefore = QByteArray("\x00\x7F\x1B", 3);
             return p;
         }(),
         true},
        {"wrong prefix",
         [] {
             emu::FaultPlan p;
             p.wrongPrefix = true;
             return p;
         }(),
         false},
        {"silence",
         [] {
             emu::FaultPlan p;
             p.silent = true;
             return p;
         }(),
         false},
        {"disconnect",
         [] {
             emu::FaultPlan p;
             // Three bytes cover just 1B 1D 1E, so a reply that starts correctly and then breaks
             // off must still fail.
             p.disconnectAfter = 3;
             return p;
         }(),
         false},
    };
    for (const auto& c : cases) {
        test::EmulatorRig rig;
        rig.printer->SetFaults(c.plan);
        EXPECT_EQ(GetPrinterValues_ForPage(*rig.context, 0, 100).has_value(), c.pageReadSucceeds) << c.name;
    }
}

TEST(Exchange, TruncatedAndInvalidEntriesStopTheParseSafely) {
    for (const bool invalidLength : {false, true}) {
        test::EmulatorRig rig;
        emu::FaultPlan plan;
        if (invalidLength) {
            plan.invalidEntryLength = true;
        } else {
            plan.truncateTo = 14;  // prefix, count and two entries of one byte
        }
        rig.printer->SetFaults(plan);
        AppContext& context = *rig.context;
        // The result is ignored on purpose; what matters here is the state the parse leaves in the
        // menu.
        GetPrinterValues_ForPage(context, 0, 100);
        TSettingItem last;
        // The last item is the one an early stop surely misses. It must read kNoValue and not keep
        // an older value that would look current.
        context.menu->GetItem(100, context.menu->GetItemLength(100) - 1, last);
        EXPECT_EQ(last.ValueCurrent, kNoValue) << (invalidLength ? "invalid length" : "truncated");
    }
}

TEST(Exchange, AnUnopenablePortFailsWithoutTouchingTheIni) {
    test::EmulatorRig rig;
    QByteArray reply(64, '\0');
    std::int32_t length = 64;
    // The command holds a zero byte, so its length of 9 is spelled out. Port index -1 opens
    // nothing, and the ini keeps no Count entry because no read took place.
    EXPECT_FALSE(DoWriteAndReadPrinter(*rig.context, -1, QByteArray("\x1B\x1D\x1E\x05\x03\x00\x1B\x1D\x1F", 9), reply,
                                       length, {}));
    EXPECT_EQ(IniCount(*rig.context, "Count"), -99);
    EXPECT_FALSE(rig.context->lastReadResult);
}

// Taking ints lets the tables write bytes such as 0xFF without a cast, which a braced list of
// signed chars would reject as narrowing; zero bytes are kept too.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (int v : values) bytes.append(static_cast<char>(v));
    return bytes;
}

// A reply is the prefix 1B 1D 1E 05 03, a count, and then entries of id, length and value bytes.
// In the first case 24 01 05 gives 5, and 4F 02 34 12 gives 0x1234 = 4660, the low byte coming
// first. Items without an entry become kNoValue.
TEST(SetAllCurrentValues, DecodesEntriesAndMarksMissingOnes) {
    const struct {
        const char* name;
        // Three-byte values run the other way from two-byte ones: 01 02 03 is 0x010203 = 66051,
        // high byte first. The count is an upper limit and not a promise: with FF announced and
        // one entry present, that entry is still stored.
        QByteArray reply;
        // Two bytes sent for a one-byte item yield the second byte as a signed number: 05 FE
        // becomes -2. An invalid length such as 07 leaves no way to find the next entry, so the
        // well-formed 4F entry behind it is not read either.
        QList<std::int32_t> expected;
    } cases[] = {
        {"three ids, one missing",
         Bytes({0x1B, 0x1D, 0x1E, 0x05, 0x03, 0x02, 0x24, 0x01, 0x05, 0x4F, 0x02, 0x34, 0x12, 0x1B, 0x1D, 0x1F}),
         {5, 4660, kNoValue}},
        {"ids in lower case match",
         Bytes({0x1B, 0x1D, 0x1E, 0x05, 0x03, 0x01, 0x50, 0x03, 0x01, 0x02, 0x03, 0x1B, 0x1D, 0x1F}),
         {kNoValue, kNoValue, 66051}},
        {"a two-byte answer for a one-byte item",
         Bytes({0x1B, 0x1D, 0x1E, 0x05, 0x03, 0x01, 0x24, 0x02, 0x05, 0xFE, 0x1B, 0x1D, 0x1F}),
         {-2, kNoValue, kNoValue}},
        {"invalid length stops the parse",
         Bytes({0x1B, 0x1D, 0x1E, 0x05, 0x03, 0x02, 0x24, 0x07, 0x05, 0x4F, 0x01, 0x01, 0x1B, 0x1D, 0x1F}),
         {kNoValue, kNoValue, kNoValue}},
        {"count larger than the entries",
         Bytes({0x1B, 0x1D, 0x1E, 0x05, 0x03, 0xFF, 0x24, 0x01, 0x07, 0x1B, 0x1D, 0x1F}),
         {7, kNoValue, kNoValue}},
        {"an entry running past the end",
         Bytes({0x1B, 0x1D, 0x1E, 0x05, 0x03, 0x01, 0x24, 0x03, 0x01}),
         {kNoValue, kNoValue, kNoValue}},
    };
    for (const auto& c : cases) {
        test::MenuFixture f;
        // Items are numbered from 1 in the text but from 0 in the menu. The first has no
        // ParameterCount and is the one-byte item of the cases; the others take two and three
        // bytes.
        f.LoadMenuText(
            QStringLiteral("[BaseSection]\nItemCount=3\n[BaseItem01]\nGetInstruction=24\n"
                           "[BaseItem02]\nGetInstruction=4F\nParameterCount=2\n"
                           "[BaseItem03]\nGetInstruction=50\nParameterCount=3\n"));
        SetAllCurrentValues_ForPage(*f.menu, c.reply, 100);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(f.Item(100, i).ValueCurrent, c.expected[i]) << c.name << " item " << i;
    }
    // a reply of six bytes or less changes nothing
    test::MenuFixture f;
    f.LoadMenuText(QStringLiteral("[BaseSection]\nItemCount=1\n[BaseItem01]\nGetInstruction=24\nDefault=3\n"));
    SetAllCurrentValues_ForPage(*f.menu, Bytes({0x1B, 0x1D, 0x1E, 0x05, 0x03, 0x01}), 100);
    // The default of 3 surviving shows that so short a reply does not even mark items as missing,
    // unlike a longer reply that lacks them.
    EXPECT_EQ(f.Item(100, 0).ValueCurrent, 3);
}

TEST(CurrentValuesFile, ExportsThePageWithTitlesCut) {
    test::EmulatorRig rig;
    AppContext& context = *rig.context;
    rig.printer->Modify([](emu::PrinterState& s) { s.values[0x01] = 9; });
    // Removing the file first ensures that what is read below was written by this export.
    QFile::remove(context.printerFileStem);
    ASSERT_TRUE(CreatePrinterValuesIni_ForPage(context, 101));
    QFile file(context.printerFileStem);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    // The file needs a section line, a time line and one line per item, n + 2 in all; checking
    // this first keeps the indexing below within the list.
    ASSERT_GE(lines.size(), 3 + context.menu->GetItemLength(101) - 1);
    EXPECT_EQ(lines[0], QStringLiteral("[CurrentValues]"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Time = ")));
    QString title;
    context.menu->GetTitleFromValue(101, 0, title, 9);
    EXPECT_EQ(lines[2], QStringLiteral("0 = Current :") + CutTitleRemark(title));
    EXPECT_TRUE(lines[2].endsWith(QLatin1Char(' ')));  // "1/8 inch (3.18 mm)" keeps the blank before the bracket
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("1 = Current :")));
}

TEST(CurrentValuesFile, SocketPrinterIsReadThroughTheDriverChannel) {
    test::SocketQueue queue;
    AppContext& context = *queue.rig.context;
    // The reference names the context's own menu, so loading through it prepares the export, and
    // the title lookup below uses the same data.
    TSchemeOptions2& menu = context.NewMenu();
    menu.LoadFromFile(QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings.Dat"));
    menu.LoadPrinterMenu(QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings.Dat"));
    queue.rig.printer->Modify([](emu::PrinterState& s) { s.values[0x01] = 9; });
    ASSERT_TRUE(CreatePrinterValuesIni_ForPage(context, 101));
    QFile file(context.printerFileStem);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString title;
    menu.GetTitleFromValue(101, 0, title, 9);
    EXPECT_EQ(QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n")).value(2),
              QStringLiteral("0 = Current :") + CutTitleRemark(title));
    // The whole page must come from one command, not from a read for every item.
    EXPECT_EQ(queue.Commands(), QStringList{QStringLiteral("05 03")});  // one page read
}

TEST(CurrentValuesFile, PrinterTheDriverCannotReachDeletesTheOldFileAndWritesNone) {
    test::EmulatorRigOptions options;
    options.declareUsbPort = false;  // a socket port, and a driver with no way to it
    test::EmulatorRig rig(options);
    QFile old(rig.context->printerFileStem);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("stale");
    old.close();
    EXPECT_FALSE(CreatePrinterValuesIni_ForPage(*rig.context, 101));
    // The old file has to go even though nothing replaces it, or its stale values would pass for
    // the current ones.
    EXPECT_FALSE(QFile::exists(rig.context->printerFileStem));
}

TEST(CurrentValuesFile, AFullDiskKeepsTheOldFileAndReportsFailure) {
    // In a child process whose files may not grow past 16 bytes, as on a full disk.
    const pid_t pid = fork();
    // A file-size limit applies to a whole process, so the child takes it on and the other tests
    // are not affected. It leaves through _exit, which skips the exit handlers inherited from the
    // test program.
    if (pid == 0) {
        test::EmulatorRig rig;
        const QString path = rig.context->printerFileStem;
        QFile old(path);
        if (!old.open(QIODevice::WriteOnly) || old.write("stale") != 5) _exit(10);
        old.close();
        // Without this, writing past the limit would kill the child with SIGXFSZ; ignored, the
        // write fails with an error that the export can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit comes after the rig and the old file are in place. "stale" fits in its 5
        // bytes, but "[CurrentValues]" with its line end already takes 17 and passes the 16.
        const rlimit limit{16, 16};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(11);
        const bool reported = CreatePrinterValuesIni_ForPage(*rig.context, 101);
        QFile after(path);
        const bool intact = after.open(QIODevice::ReadOnly) && after.readAll() == "stale";
        // The two findings are separate bits, so 3 means success was reported and the old file was
        // lost as well.
        _exit((reported ? 1 : 0) | (intact ? 0 : 2));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code, so this has to hold before WEXITSTATUS means
    // anything.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: success reported, 2: old file not intact, 10/11: set-up failed";
}

TEST(CurrentValuesFile, TitleCut) {
    // The cut falls at the opening bracket and nothing is trimmed, so the blank before it stays; a
    // title without a bracket comes back unchanged.
    EXPECT_EQ(CutTitleRemark(QStringLiteral("1/6 inch (4.23 mm)")), QStringLiteral("1/6 inch "));
    EXPECT_EQ(CutTitleRemark(QStringLiteral("Off")), QStringLiteral("Off"));
    // the millimetre text of a series title starts with a tab, a blank and a bracket
    EXPECT_EQ(CutTitleRemark(QStringLiteral("10 dots\t ( 1.00mm )")), QStringLiteral("10 dots\t "));
}

TEST(DriverChannelRoute, ItemReadThroughTheStandInDriver) {
    test::EmulatorRig rig;
    AppContext& context = *rig.context;
    // Id 0x02 belongs to item index 1 of page 100, the item selected below.
    rig.printer->Modify([](emu::PrinterState& s) { s.values[0x02] = 72; });
    context.currentPageId = 100;
    context.currentItemIndex = 1;
    std::int32_t value = 0;
    ASSERT_TRUE(
        test::TakeValue(value, GetItemValueFromPrinter(context, context.currentPageId, context.currentItemIndex)));
    EXPECT_EQ(value, 72);
}

TEST(DriverChannelRoute, FailuresAndBounds) {
    test::EmulatorRig rig;
    AppContext& context = *rig.context;
    // a printer that does not answer: the driver answers 0 and the exchange fails
    emu::FaultPlan silent;
    silent.silent = true;
    rig.printer->SetFaults(silent);
    // The array is both command and reply buffer in the next call. That call must fail without
    // changing it, because the same bytes are sent again once the faults are cleared.
    QByteArray command = HexString2AnsiString(u"1B 1D 1E 05 03 01 01 1B 1D 1F", false);
    std::int32_t length = 64;
    EXPECT_FALSE(DriverWriteAndRead(context, QStringLiteral("TX-300"), command, length, command));
    EXPECT_EQ(length, 0);
    rig.printer->SetFaults({});
    // the reply copy is bounded by the caller's buffer
    QByteArray small(4, '\0');
    // The length goes in as the reply size wanted and comes out as the size received. The failed
    // call left 0, which would ask for no reply, so it is set again.
    length = 64;
    EXPECT_TRUE(DriverWriteAndRead(context, QStringLiteral("TX-300"), command, length, small));
    // Of the 64 bytes asked for, only the 4 that the buffer can hold are copied and reported.
    EXPECT_EQ(length, 4);
    EXPECT_EQ(small, QByteArray("\x1B\x1D\x1E\x05"));
    // an unknown printer
    length = 64;
    EXPECT_FALSE(DriverWriteAndRead(context, QStringLiteral("Nobody"), command, length, command));
    // a write-only command asks for no reply
    length = 0;
    EXPECT_TRUE(DriverWriteAndRead(context, QStringLiteral("TX-300"),
                                   HexString2AnsiString(u"1B 1D 1E 05 01 1B 1D 1F", false), length, command));
    EXPECT_EQ(length, 0);
}

// Each driver folder is searched in turn for the model's file (the user's own before the
// installed ones); when none holds it, the name is the first folder's.
TEST(DriverChannelRoute, DriverMenuFileFromTheFirstFolderThatHoldsIt) {
    test::EmulatorRig rig;
    const QString first = rig.dir.filePath(QStringLiteral("own"));
    const QString second = rig.dir.filePath(QStringLiteral("installed"));
    IniSpoolerOptions options;
    options.iniPath = rig.dir.filePath(QStringLiteral("printers.ini"));
    options.driverDirectory = first;
    options.laterDriverDirectories = {second};
    options.stateDirectory = rig.dir.filePath(QStringLiteral("state"));
    IniSpooler spooler(options);
    // The context looks folders up through its spooler, so this one takes the place of the rig's,
    // with two folders that do not hold the file yet.
    rig.context->spooler = &spooler;
    const QString name = QStringLiteral("/3/TX-300_Settings.Dat");
    // Creates the parent folders as well and returns true only if the text was accepted, so a
    // failed set-up stops the test.
    const auto put = [](const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("[GlobalSettings]\n") > 0;
    };
    QString menuFile;
    // The call succeeds even though neither folder holds the file: it yields a name, not a promise
    // that the file exists.
    ASSERT_TRUE(GetDriverMenuFileName(*rig.context, QStringLiteral("TX-300"), menuFile));
    EXPECT_EQ(menuFile, first + name);
    ASSERT_TRUE(put(second + name));
    ASSERT_TRUE(GetDriverMenuFileName(*rig.context, QStringLiteral("TX-300"), menuFile));
    EXPECT_EQ(menuFile, second + name);
    // The installed copy is still there, so this shows that folder order decides once both exist.
    ASSERT_TRUE(put(first + name));
    ASSERT_TRUE(GetDriverMenuFileName(*rig.context, QStringLiteral("TX-300"), menuFile));
    EXPECT_EQ(menuFile, first + name);
}

TEST(DriverChannelRoute, SpoolerFacts) {
    test::EmulatorRig rig;
    AppContext& context = *rig.context;
    // The marker text shows that an unknown printer leaves the caller's port string alone.
    QString port = QStringLiteral("unchanged");
    bool online = false;
    EXPECT_FALSE(GetPrinterPort(context, QStringLiteral("Nobody"), port, online));
    EXPECT_EQ(port, QStringLiteral("unchanged"));
    ASSERT_TRUE(GetPrinterPort(context, QStringLiteral("TX-300"), port, online));
    EXPECT_EQ(port, rig.portName);
    EXPECT_TRUE(online);
    QString menuFile;
    ASSERT_TRUE(GetDriverMenuFileName(context, QStringLiteral("TX-300"), menuFile));
    EXPECT_TRUE(menuFile.endsWith(QStringLiteral("/3/TX-300_Settings.Dat")));

    const QByteArray stamp = QStringLiteral("2024/01/02 03:04:05 1").toUtf8();
    ASSERT_TRUE(SetPrinterTimeData(context, QStringLiteral("TX-300"), stamp));
    QByteArray back;
    // The last argument limits the bytes returned: 10 of the stamp's 21 give "2024/01/02".
    ASSERT_TRUE(GetPrinterTimeData(context, QStringLiteral("TX-300"), back, 10));
    EXPECT_EQ(back, stamp.left(10));

    ASSERT_TRUE(SendPrintTestJob(context, QStringLiteral("TX-300"), QByteArray("\x1B@hello\x0C")));
    // Looking for the text inside the data leaves room for other bytes around the job.
    EXPECT_TRUE(rig.printer->PrintedData().contains("hello"));
}

}  // namespace
}  // namespace ps
