// printer-settings-cli: the batched writes of set, restore and apply (enter, up to eight set
// commands and save in one write, then one page read), the fall-back to item-by-item writes, the
// --item-by-item option, and the page reads of backup and export, as the emulated printer
// received them.

#include "CliRig.h"
#include "support/QtPrinters.h"

#include <QJsonArray>

namespace ps::test {
namespace {

// Runs the command line tool against emulated printers and compares the frames they received,
// written as short texts, with the expected conversation. FrameText names one frame, Frames lists
// them singly and Writes groups them by write. RouteRig hides whether the printer is reached by
// USB or network, and Flat brings the expected writes into the form the network route can be
// compared with. The records are cleared just before the command under test, so that set-up
// traffic is not counted. Fault plans make the printer misbehave at a chosen frame to bring about
// the item-by-item fall-back.
constexpr std::uint8_t kBlackMark = 0x24;   // page 100, set head 02 0C, Off/On
constexpr std::uint8_t kPrintSpeed = 0x08;  // page 100, set head 00 08: 0 high, 1 standard, 2 low

// One frame as the tests name it: enter, save, a page or item read, the model query, or the set
// command's bytes after the frame head.
QString FrameText(const QByteArray& body) {
    // Enter and save are compared whole, the reads by their beginning. The lengths are spelled out
    // so that QByteArray takes exactly these bytes, as it must where a command holds a zero.
    if (body == QByteArray("\x05\x01", 2)) return QStringLiteral("enter");
    if (body == QByteArray("\x05\x02", 2)) return QStringLiteral("save");
    if (body.startsWith(QByteArray("\x04\x0F", 2))) return QStringLiteral("model-query");
    // A read is 05 03, a count and the ids, so more than three bytes means at least one id. 05 03
    // 01 24 becomes "item-read 24", while 05 03 0F with 15 ids becomes "page-read 15".
    if (body.startsWith(QByteArray("\x05\x03", 2)) && body.size() > 3) {
        // The cast keeps a count of 128 or more from turning negative where char is signed.
        const int count = static_cast<std::uint8_t>(body[2]);
        // A page read is named by its count alone, so two pages of 15 items give the same text;
        // tests that must tell them apart match the frame's bytes.
        return count == 1 ? QStringLiteral("item-read ") + QString::fromLatin1(body.mid(3, 1).toHex().toUpper())
                          : QStringLiteral("page-read %1").arg(count);
    }
    // Anything else, a set command above all, is shown as its bytes: 02 0C 01 is BlackMark set to
    // On.
    return QString::fromLatin1(body.toHex(' ').toUpper());
}

// What the printer received, one text per frame, the model queries left out.
QStringList Frames(const emu::VirtualPrinter& printer) {
    QStringList frames;
    for (const emu::ReceivedFrame& frame : printer.Frames())
        if (const QString text = FrameText(frame.bytes); text != QLatin1String("model-query")) frames.append(text);
    return frames;
}

// The same, one text per write: its frames joined by " | ". Only the USB printer keeps the
// writes apart; a TCP stream may bring two of them in one piece.
QStringList Writes(const emu::VirtualPrinter& printer) {
    QStringList writes;
    // Must differ from the first frame's write number, because that frame has to append a text
    // before back() may be used.
    std::int64_t last = -1;
    for (const emu::ReceivedFrame& frame : printer.Frames()) {
        const QString text = FrameText(frame.bytes);
        // Skipped before last is touched, so the frames on either side of a model query still
        // count as one write if they share its number.
        if (text == QLatin1String("model-query")) continue;
        if (frame.write != last)
            writes.append(text);
        else
            writes.back() += QStringLiteral(" | ") + text;
        last = frame.write;
    }
    return writes;
}

// Writes as frames.
QStringList Flat(const QStringList& writes) {
    // Splits at the separator that Writes puts in: "enter | save" and "page-read 15" become enter,
    // save and page-read 15. The separator must stay the same in both functions.
    return writes.join(QStringLiteral(" | ")).split(QStringLiteral(" | "));
}

// The index follows the order of the report's items. One past the end gives an empty text, which
// matches no expected status, so a missing item shows as a failed comparison and not as a crash.
QString Status(const CliRun& run, int item) {
    return run.Json()
        .value(QStringLiteral("items"))
        .toArray()
        .at(item)
        .toObject()
        .value(QStringLiteral("status"))
        .toString();
}

// A printer on either route: the emulated USB printer "TX-300" (fake clock) or the network
// printer "Net1" (driver data channel).
class RouteRig {
public:
    // Creates just one of the two rigs. The other pointer stays null, and the members below choose
    // their route by testing m_usb.
    explicit RouteRig(bool usb) {
        if (usb)
            m_usb = std::make_unique<UsbCliRig>();
        else
            m_net = std::make_unique<NetCliRig>(1);
    }
    emu::VirtualPrinter& Printer() { return m_usb ? *m_usb->rig.printer : *m_net->printers.front(); }
    QString Name() const { return m_usb ? QStringLiteral("TX-300") : QStringLiteral("Net1"); }
    // The rig's own temporary folder, so a profile written there disappears with the rig.
    QString Folder() const { return m_usb ? m_usb->rig.dir.path() : m_net->dir.path(); }
    CliRun operator()(const QStringList& arguments) { return m_usb ? (*m_usb)(arguments) : (*m_net)(arguments); }
    // What the printer received as writes (USB) or frames (network), and what was expected as such.
    QStringList Received() { return m_usb ? Writes(Printer()) : Frames(Printer()); }
    // Expected conversations are written once, grouped by write. USB compares the groups and so
    // checks the batching itself; the network route compares only the order of the frames.
    QStringList Expected(const QStringList& writes) const { return m_usb ? writes : Flat(writes); }

private:
    std::unique_ptr<UsbCliRig> m_usb;
    std::unique_ptr<NetCliRig> m_net;
};

// The parameter is true for USB and false for the network.
class CliBatchRoute : public testing::TestWithParam<bool> {};

TEST_P(CliBatchRoute, SetSendsTheItemsOfAPageInOneWriteAndConfirmsThemWithOnePageRead) {
    RouteRig cli(GetParam());
    // Setting up the rig may already have talked to the printer; from here on only the set command
    // is recorded.
    cli.Printer().ClearRecords();
    const CliRun run = cli({QStringLiteral("set"), cli.Name(), QStringLiteral("BlackMark=On"),
                            QStringLiteral("PrintSpeed=2"), QStringLiteral("--json")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    // The set commands stand in the order of the arguments, between one enter and one save. One
    // read of all 15 items of the page then confirms both.
    EXPECT_EQ(cli.Received(),
              cli.Expected({QStringLiteral("enter | 02 0C 01 | 00 08 02 | save"), QStringLiteral("page-read 15")}));
    EXPECT_EQ(cli.Printer().ItemValue(kBlackMark), 1);
    EXPECT_EQ(cli.Printer().ItemValue(kPrintSpeed), 2);
    const QJsonArray items = run.Json().value(QStringLiteral("items")).toArray();
    ASSERT_EQ(items.size(), 2);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Status(run, i), QStringLiteral("confirmed")) << i;
    // readBack is the value from the page read, here 2 for PrintSpeed, and not merely a repeat of
    // the request's status.
    EXPECT_EQ(items.at(1).toObject().value(QStringLiteral("readBack")).toInt(), 2);
    // The key is present only when the batch was given up, so its absence shows that the first way
    // worked.
    EXPECT_FALSE(run.Json().contains(QStringLiteral("fallback")));
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
}

TEST_P(CliBatchRoute, RestoreWritesTheChangedItemsOfAPageInOneBatchAfterOneReadOfEachPage) {
    RouteRig cli(GetParam());
    const QString profile = cli.Folder() + QStringLiteral("/profile.json");
    // The profile is taken while the printer holds BlackMark 0 and PrintSpeed 1, the values that
    // restore has to bring back.
    ASSERT_EQ(cli({QStringLiteral("backup"), cli.Name(), QStringLiteral("-o"), profile}).exit, 0);
    // Changes the printer behind the tool's back, so that exactly two items differ from the
    // profile and only those may be written.
    cli.Printer().Modify([](emu::PrinterState& state) {
        state.values[kBlackMark] = 1;
        state.values[kPrintSpeed] = 2;
    });
    cli.Printer().ClearRecords();
    // Unlike set, which keeps the order of its arguments, restore sends PrintSpeed (id 08) before
    // BlackMark (id 24) here.
    const CliRun run = cli({QStringLiteral("restore"), cli.Name(), profile, QStringLiteral("--json")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(cli.Printer().ItemValue(kBlackMark), 0);
    EXPECT_EQ(cli.Printer().ItemValue(kPrintSpeed), 1);
    // Each setting page read once (the values compared and kept in the pre-restore backup), then
    // the one batch of page 100 and its page read.
    EXPECT_EQ(cli.Received(),
              cli.Expected({QStringLiteral("page-read 15"), QStringLiteral("page-read 15"),
                            QStringLiteral("page-read 6"), QStringLiteral("page-read 2"), QStringLiteral("page-read 6"),
                            QStringLiteral("enter | 00 08 01 | 02 0C 00 | save"), QStringLiteral("page-read 15")}));
    const QJsonObject json = run.Json();
    // Counts the two written items, not all the items that were compared.
    EXPECT_EQ(json.value(QStringLiteral("verified")).toInt(), 2);
    EXPECT_FALSE(json.value(QStringLiteral("backup")).toString().isEmpty());
    EXPECT_FALSE(json.contains(QStringLiteral("fallback")));
}

INSTANTIATE_TEST_SUITE_P(Routes, CliBatchRoute, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& route) { return route.param ? "usb" : "network"; });

// ITEM=VALUE for the first count settings of page 100, each a value the printer does not hold.
QStringList ChangesOnTheBasePage(UsbCliRig& cli, int count) {
    // Two commands are needed: items lists the values a setting may take, get tells which one the
    // printer holds now.
    const CliRun items = cli({QStringLiteral("items"), QStringLiteral("TX-300"), QStringLiteral("--json")});
    const CliRun now = cli({QStringLiteral("get"), QStringLiteral("TX-300"), QStringLiteral("--json")});
    const QJsonArray current = now.Json().value(QStringLiteral("items")).toArray();
    QStringList changes;
    for (const QJsonValue& entry : items.Json().value(QStringLiteral("items")).toArray()) {
        const QJsonObject item = entry.toObject();
        const QString name = item.value(QStringLiteral("name")).toString();
        // Stays -1 if get does not report the item; its first listed value is then taken as a
        // change.
        int held = -1;
        for (const QJsonValue& c : current)
            if (c.toObject().value(QStringLiteral("name")).toString() == name)
                held = c.toObject().value(QStringLiteral("value")).toInt();
        for (const QJsonValue& v : item.value(QStringLiteral("values")).toArray()) {
            const int value = v.toObject().value(QStringLiteral("value")).toInt();
            // The first value that differs is chosen. With 0, 1 and 2 listed in that order and 1
            // held, PrintSpeed gives "PrintSpeed=0".
            if (value == held) continue;
            changes.append(QStringLiteral("%1=%2").arg(name).arg(value));
            break;
        }
        // An item whose only value is already held adds nothing and the next one is tried, so the
        // list may end shorter than asked for; the caller checks its length. The page is not
        // looked at: that the items belong to page 100 rests on the order of the listing.
        if (changes.size() == count) break;
    }
    return changes;
}

TEST(CliBatch, NineChangedItemsOfAPageMakeTwoBatchesEachWithItsPageRead) {
    UsbCliRig cli;
    const QStringList changes = ChangesOnTheBasePage(cli, 9);
    ASSERT_EQ(changes.size(), 9);
    cli.rig.printer->ClearRecords();
    const CliRun run = cli(QStringList{QStringLiteral("set"), QStringLiteral("TX-300")} + changes +
                           QStringList{QStringLiteral("--json")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    const QStringList writes = Writes(*cli.rig.printer);
    // Nine items with at most eight to a batch make 8 + 1, and each batch is followed by its page
    // read: four writes.
    ASSERT_EQ(writes.size(), 4) << writes.join(u'\n').toStdString();
    EXPECT_TRUE(writes.at(0).startsWith(QLatin1String("enter | ")) && writes.at(0).endsWith(QLatin1String(" | save")));
    // Separators are counted, not frames: enter, eight set commands and save are ten frames with
    // nine separators between them.
    EXPECT_EQ(writes.at(0).count(QLatin1String(" | ")), 9) << "enter, eight set commands and save";
    EXPECT_EQ(writes.at(1), QStringLiteral("page-read 15"));
    // Three frames with two separators.
    EXPECT_EQ(writes.at(2).count(QLatin1String(" | ")), 2) << "enter, the ninth set command and save";
    EXPECT_EQ(writes.at(3), QStringLiteral("page-read 15"));
    for (int i = 0; i < 9; ++i) EXPECT_EQ(Status(run, i), QStringLiteral("confirmed")) << changes.at(i).toStdString();
    // The printer holds every value the command confirmed.
    const CliRun after = cli(QStringList{QStringLiteral("set"), QStringLiteral("TX-300")} + changes +
                             QStringList{QStringLiteral("--check"), QStringLiteral("--json")});
    // The same arguments are compared with the printer once more; "unchanged" means that the
    // requested value is the one it holds.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(Status(after, i), QStringLiteral("unchanged")) << changes.at(i).toStdString();
}

TEST(CliBatch, ItemsOfTwoPagesGoOutInOneBatchPerPage) {
    UsbCliRig cli;
    cli.rig.printer->ClearRecords();
    // Font belongs to another page and stands between two items of page 100 on purpose: the items
    // are gathered by page, so PrintSpeed joins BlackMark's batch and Font follows in its own.
    const CliRun run = cli({QStringLiteral("set"), QStringLiteral("TX-300"), QStringLiteral("BlackMark=On"),
                            QStringLiteral("Font=Courier"), QStringLiteral("PrintSpeed=0")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(Writes(*cli.rig.printer),
              (QStringList{QStringLiteral("enter | 02 0C 01 | 00 08 00 | save"), QStringLiteral("page-read 15"),
                           QStringLiteral("enter | 01 02 03 | save"), QStringLiteral("page-read 15")}));
}

TEST(CliBatch, AnItemNamedTwiceIsWrittenTwiceInOrder) {
    UsbCliRig cli;
    cli.rig.printer->ClearRecords();
    // The second BlackMark cannot join the first batch, as one page read could not confirm both On
    // and Off. It opens a new batch, and the later value is the one that stays.
    const CliRun run = cli({QStringLiteral("set"), QStringLiteral("TX-300"), QStringLiteral("BlackMark=On"),
                            QStringLiteral("PrintSpeed=2"), QStringLiteral("BlackMark=Off"), QStringLiteral("--json")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(cli.rig.printer->ItemValue(kBlackMark), 0);
    EXPECT_EQ(Writes(*cli.rig.printer),
              (QStringList{QStringLiteral("enter | 02 0C 01 | 00 08 02 | save"), QStringLiteral("page-read 15"),
                           QStringLiteral("enter | 02 0C 00 | save"), QStringLiteral("page-read 15")}));
    // The first item counts as confirmed although the printer ends with Off, because the page read
    // after its own batch still showed On.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Status(run, i), QStringLiteral("confirmed")) << i;
}

TEST(CliBatch, AValueThePrinterDidNotTakeIsNamedAndExitsOne) {
    UsbCliRig cli;
    emu::FaultPlan plan;
    // The printer answers as usual but keeps its values, so the batch looks sent and only the
    // read-back can tell.
    plan.ignoreSets = true;
    cli.rig.printer->SetFaults(plan);
    cli.rig.printer->ClearRecords();
    // BlackMark holds Off already, so only PrintSpeed shows that the printer kept its old value.
    const CliRun run = cli({QStringLiteral("set"), QStringLiteral("TX-300"), QStringLiteral("BlackMark=Off"),
                            QStringLiteral("PrintSpeed=2"), QStringLiteral("--json")});
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("PrintSpeed"))) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("BlackMark"))) << run.err.toStdString();
    // The wanted 0 is read back, whether or not the printer took the command, so this item counts
    // as confirmed.
    EXPECT_EQ(Status(run, 0), QStringLiteral("confirmed"));
    EXPECT_EQ(Status(run, 1), QStringLiteral("mismatch"));
    // The report gives the value the printer really holds: 1, from before the command, instead of
    // the requested 2.
    EXPECT_EQ(
        run.Json().value(QStringLiteral("items")).toArray().at(1).toObject().value(QStringLiteral("readBack")).toInt(),
        1);
    // The printer answered the batch: no second try item by item.
    EXPECT_EQ(Writes(*cli.rig.printer),
              (QStringList{QStringLiteral("enter | 02 0C 00 | 00 08 02 | save"), QStringLiteral("page-read 15")}));
    // A wrong value is not a missing answer. Falling back is kept for replies that cannot be used.
    EXPECT_FALSE(run.Json().contains(QStringLiteral("fallback")));
}

// One way for the page read to go wrong: the name ends the test's name, fault sets up the plan,
// and reason is a piece of the text the tool must give for it.
struct FallbackCase {
    const char* name;
    // A plain function pointer, so the lambdas given below may not capture anything.
    void (*fault)(emu::FaultPlan&);
    const char* reason;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FallbackCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const FallbackCase& c, std::ostream* os) {
    *os << c.name;
}

class CliBatchFallback : public testing::TestWithParam<FallbackCase> {};

// The page read after the batch goes wrong once; the printer answers everything after it.
TEST_P(CliBatchFallback, PrinterThatDoesNotAnswerTheBatchGetsItemByItemWritesAndTheCommandSaysSo) {
    UsbCliRig cli;
    emu::FaultPlan plan;
    // These two bytes begin page reads and item reads alike. The count of 1 below is what limits
    // the fault to the first of them, the page read after the batch, and lets the later item reads
    // through.
    plan.onlyFor = QByteArray("\x05\x03", 2);
    plan.count = 1;
    GetParam().fault(plan);
    cli.rig.printer->SetFaults(plan);
    cli.rig.printer->ClearRecords();
    const CliRun run = cli({QStringLiteral("set"), QStringLiteral("TX-300"), QStringLiteral("BlackMark=On"),
                            QStringLiteral("PrintSpeed=2"), QStringLiteral("--json")});
    // Falling back is no failure: the items were written and confirmed in the end, so the command
    // exits with 0.
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    // Both items are sent again although the batch may have reached the printer, since nothing
    // confirmed it. Each now has its own enter, save and read of a single item: 2 writes for the
    // batch and 2 for each item make 6.
    EXPECT_EQ(Writes(*cli.rig.printer),
              (QStringList{QStringLiteral("enter | 02 0C 01 | 00 08 02 | save"), QStringLiteral("page-read 15"),
                           QStringLiteral("enter | 02 0C 01 | save"), QStringLiteral("item-read 24"),
                           QStringLiteral("enter | 00 08 02 | save"), QStringLiteral("item-read 08")}));
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Status(run, i), QStringLiteral("confirmed")) << i;
    const QString fallback = run.Json().value(QStringLiteral("fallback")).toString();
    EXPECT_TRUE(fallback.contains(QLatin1String(GetParam().reason))) << fallback.toStdString();
    // The reason is preceded by its page, because a command can write several pages and the
    // fall-back concerns one.
    EXPECT_TRUE(fallback.startsWith(QLatin1String("page 100: "))) << fallback.toStdString();
    // Standard error carries the notice as well as the JSON report, even though the command
    // succeeds.
    EXPECT_TRUE(run.err.contains(QStringLiteral("item by item"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String(GetParam().reason))) << run.err.toStdString();
}

// Four faults lead to three reasons: silence is a timeout, a wrong prefix and an invalid entry
// length both count as an improper answer, and a truncated reply is called cut short.
INSTANTIATE_TEST_SUITE_P(
    Faults, CliBatchFallback,
    testing::Values(
        FallbackCase{"silent", [](emu::FaultPlan& p) { p.silent = true; }, "did not answer in time"},
        FallbackCase{"wrongPrefix", [](emu::FaultPlan& p) { p.wrongPrefix = true; }, "did not answer properly"},
        FallbackCase{"noValues", [](emu::FaultPlan& p) { p.invalidEntryLength = true; }, "did not answer properly"},
        // Prefix and count only: no entry can be read, and no value of an earlier read is taken for one.
        FallbackCase{"shortReply", [](emu::FaultPlan& p) { p.truncateTo = 6; }, "the reply is cut short"}),
    [](const testing::TestParamInfo<FallbackCase>& c) { return std::string(c.param.name); });

TEST(CliBatch, RestoreSaysTheFallbackOnStandardErrorAndInItsReport) {
    UsbCliRig cli;
    const QString profile = cli.rig.dir.filePath(QStringLiteral("profile.json"));
    ASSERT_EQ(cli({QStringLiteral("backup"), QStringLiteral("TX-300"), QStringLiteral("-o"), profile}).exit, 0);
    // Only BlackMark differs from the profile now, so restore has one item to write and to verify.
    cli.rig.printer->Modify([](emu::PrinterState& state) { state.values[kBlackMark] = 1; });
    // The read of page 100 (its first id is 01) before the writes is answered, the one after the
    // batch is not.
    emu::FaultPlan plan;
    // The count 0F and first id 01 single out page 100; the count alone would also match the other
    // page with 15 items.
    plan.onlyFor = QByteArray("\x05\x03\x0F\x01", 4);
    // The first matching read is the one that compares the values before writing. It is let
    // through, and the next one, after the batch, gets the wrong prefix.
    plan.skip = 1;
    plan.count = 1;
    plan.wrongPrefix = true;
    cli.rig.printer->SetFaults(plan);
    const CliRun run = cli({QStringLiteral("restore"), QStringLiteral("TX-300"), profile, QStringLiteral("--json")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(cli.rig.printer->ItemValue(kBlackMark), 0);
    const QJsonObject json = run.Json();
    EXPECT_EQ(json.value(QStringLiteral("verified")).toInt(), 1);
    EXPECT_TRUE(json.value(QStringLiteral("fallback")).toString().contains(QStringLiteral("did not answer properly")))
        << QJsonDocument(json).toJson().toStdString();
    // On standard error the reason also names the printer, which stands before the page.
    EXPECT_TRUE(run.err.contains(QStringLiteral("TX-300: page 100: "))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("item by item"))) << run.err.toStdString();
}

TEST(CliBatch, ItemByItemOptionWritesAndReadsBackEachItemOnItsOwn) {
    NetCliRig cli(1);
    emu::VirtualPrinter& printer = *cli.printers.front();
    printer.ClearRecords();
    const CliRun run =
        cli({QStringLiteral("set"), QStringLiteral("Net1"), QStringLiteral("BlackMark=On"),
             QStringLiteral("PrintSpeed=2"), QStringLiteral("--item-by-item"), QStringLiteral("--json")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    // The network route keeps no write boundaries, so the expected writes are flattened. Each item
    // has its own enter and save and is read back by its id before the next one is written.
    EXPECT_EQ(Frames(printer), Flat({QStringLiteral("enter | 02 0C 01 | save"), QStringLiteral("item-read 24"),
                                     QStringLiteral("enter | 00 08 02 | save"), QStringLiteral("item-read 08")}));
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Status(run, i), QStringLiteral("confirmed")) << i;
    // The tool was asked for this way of writing, so it reports no fall-back and prints no notice.
    EXPECT_FALSE(run.Json().contains(QStringLiteral("fallback")));
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();

    // restore and apply take it too.
    const QString profile = cli.dir.filePath(QStringLiteral("profile.json"));
    // Taken after the set above, so the profile holds BlackMark 1 and PrintSpeed 2.
    ASSERT_EQ(cli({QStringLiteral("backup"), QStringLiteral("Net1"), QStringLiteral("-o"), profile}).exit, 0);
    printer.Modify([](emu::PrinterState& state) {
        state.values[kBlackMark] = 0;
        state.values[kPrintSpeed] = 1;
    });
    for (const QString& command : {QStringLiteral("restore"), QStringLiteral("apply")}) {
        // The round before has put BlackMark back to 1. Without this reset apply would find
        // nothing to change in it and send no command for it.
        printer.Modify([](emu::PrinterState& state) { state.values[kBlackMark] = 0; });
        printer.ClearRecords();
        // The two commands take their arguments in opposite order: restore the printer first,
        // apply the profile first.
        const QStringList arguments = command == QLatin1String("restore")
                                          ? QStringList{command, QStringLiteral("Net1"), profile}
                                          : QStringList{command, profile, QStringLiteral("Net1")};
        const CliRun restored = cli(arguments + QStringList{QStringLiteral("--item-by-item")});
        ASSERT_EQ(restored.exit, 0) << command.toStdString() << restored.err.toStdString();
        EXPECT_EQ(printer.ItemValue(kBlackMark), 1) << command.toStdString();
        const QString frames = Frames(printer).join(QStringLiteral(" | "));
        // The frames are joined so that a run of neighbouring frames can be searched for.
        // Comparing the whole list would also tie the test to the reads that come before the
        // writing.
        EXPECT_TRUE(frames.contains(QStringLiteral("enter | 02 0C 01 | save | item-read 24"))) << frames.toStdString();
        // Page reads are still allowed before the writes; one directly after a save would mean
        // that a batch had been used.
        EXPECT_FALSE(frames.contains(QStringLiteral("save | page-read"))) << frames.toStdString();
    }
}

TEST(CliBatch, BackupAndExportReadEachPageOnceOnTheDriverChannel) {
    NetCliRig cli(1);
    emu::VirtualPrinter& printer = *cli.printers.front();
    printer.ClearRecords();
    ASSERT_EQ(cli({QStringLiteral("backup"), QStringLiteral("Net1")}).exit, 0);
    // One read for each of the five setting pages, with 15, 15, 6, 2 and 6 items. A page read
    // again or an item read on its own would lengthen the list.
    EXPECT_EQ(Frames(printer), (QStringList{QStringLiteral("page-read 15"), QStringLiteral("page-read 15"),
                                            QStringLiteral("page-read 6"), QStringLiteral("page-read 2"),
                                            QStringLiteral("page-read 6")}));
    printer.ClearRecords();
    ASSERT_EQ(cli({QStringLiteral("export"), QStringLiteral("Net1"), QStringLiteral("-o"), QStringLiteral("-")}).exit,
              0);
    // Export needs a single page, so its list has one read where backup has five.
    EXPECT_EQ(Frames(printer), QStringList{QStringLiteral("page-read 15")});
}

TEST(CliBatch, PageThatTheDriverChannelCannotReadWholeIsReadItemByItem) {
    NetCliRig cli(1);
    emu::VirtualPrinter& printer = *cli.printers.front();
    emu::FaultPlan plan;
    plan.onlyFor = QByteArray("\x05\x03\x0F\x01", 4);  // the read of page 100 only
    plan.wrongPrefix = true;
    printer.SetFaults(plan);
    // Moves BlackMark away from the Off it starts with, so that the On in the exported text must
    // come from this printer and not from a default.
    printer.Modify([](emu::PrinterState& state) { state.values[kBlackMark] = 1; });
    printer.ClearRecords();
    const CliRun run = cli({QStringLiteral("export"), QStringLiteral("Net1"), QStringLiteral("-o"), QStringLiteral("-"),
                            QStringLiteral("--json")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_TRUE(run.Json().value(QStringLiteral("text")).toString().contains(QStringLiteral("12 = Current :On")));
    const QStringList frames = Frames(printer);
    ASSERT_FALSE(frames.isEmpty());
    // The page read is still tried first; the single reads come only after its reply proved
    // unusable.
    EXPECT_EQ(frames.front(), QStringLiteral("page-read 15"));
    // Exactly one read of id 24: the item is fetched on its own and not asked for again.
    EXPECT_EQ(frames.count(QStringLiteral("item-read 24")), 1) << frames.join(u'\n').toStdString();
}

}  // namespace
}  // namespace ps::test
