// The tools' exchange steps against the emulated printer: the value each read brings back, what
// the printer received for each set and pattern, the black mark and direct command routes, and
// the replies and printers that leave no usable answer.

#include "comm/ToolSteps.h"
#include "protocol/Command.h"

#include "comm/AppContext.h"
#include "comm/SchemeExchange.h"
#include "emulator/ByteCodec.h"
#include "emulator/FaultPlan.h"
#include "platform/StandInDriver.h"
#include "protocol/AlignmentCommands.h"
#include "protocol/BlackMarkCommands.h"
#include "protocol/FeedPrecisionCommands.h"

#include <QFile>

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "support/EmulatorRig.h"
#include "support/PrinterBehindSocket.h"
#include "support/QtPrinters.h"
#include "support/TempFiles.h"

namespace ps {

namespace {

using test::EmulatorRig;
using test::EmulatorRigOptions;

// The menu page on which the alignment item is looked up, and the page handed to SetAlignment
// together with the item's index.
constexpr std::uint8_t kMaintenancePage = 99;
// These three codes are keys into the emulated printer's values. ReadBlackMarkState packs the
// values into one decimal number, function as hundreds, mode as tens and lock as units: 1, 0, 1
// reads as 101 and 1, 1, 0 as 110.
constexpr std::uint8_t kFunction = 0x24;
constexpr std::uint8_t kMode = 0x4F;
constexpr std::uint8_t kLock = 0x50;
// The sample menu's ink level query: its answer byte (the level) stands at offset 6.
const QString kInkQuery = QStringLiteral("1B 1D 1E 12 07 07 1B 1D 1F");
// Contains "USB", so it takes the USB route, but no device in the rig has this name. The tests use
// it to tell a missing device from a port that goes through the driver.
const QString kNoUsbDevice = QStringLiteral("USB099");

// A framed command's body, as the printer records it.
QString Body(const QByteArray& framed) {
    // Drops three bytes at the front and three at the end, so the nine bytes of kInkQuery become
    // "12 07 07". The command must be at least six bytes long, or the slice is out of range.
    return emu::ToHexText(framed.sliced(3, framed.size() - 6));
}

// The printer's recorded frames as hex text, in order of arrival, counted from the last
// ClearRecords. The tests compare whole lists, so an extra, missing or reordered frame fails them.
QStringList Frames(const EmulatorRig& rig) {
    QStringList frames;
    for (const emu::ReceivedFrame& frame : rig.printer->Frames()) frames << emu::ToHexText(frame.bytes);
    return frames;
}

// The sample menu on another mechanism.
QString MenuOnMechanism(test::TempFiles& files, const QString& mechanism) {
    QFile sample(test::EmulatorRigOptions().menuFile);
    // ADD_FAILURE records the failure and carries on; the ASSERT macros can't be used here because
    // they return without a value.
    if (!sample.open(QIODevice::ReadOnly)) ADD_FAILURE() << "cannot read the sample menu";
    QString text = QString::fromUtf8(sample.readAll());
    // The line break is part of the match, so a longer mechanism name that merely starts with A100
    // is not rewritten by mistake.
    const QString from = QStringLiteral("SettingCommand=A100\n");
    if (!text.contains(from)) ADD_FAILURE() << "the sample menu has no A100 mechanism";
    text.replace(from, QStringLiteral("SettingCommand=%1\n").arg(mechanism));
    return files.WriteUtf8(QStringLiteral("menu.Dat"), text);
}

// The sample menu's print alignment item on the maintenance page.
std::int32_t AlignmentItemIndex(const AppContext& context, TSettingItem& item) {
    // The loop writes into the caller's item as it searches, so on success item is the entry at
    // the returned index and its Title can be used afterwards. On -1 it holds whichever entry was
    // looked at last, so callers check the index first.
    for (std::int32_t i = 0; i < context.menu->GetItemLength(kMaintenancePage); ++i) {
        context.menu->GetItem(kMaintenancePage, i, item);
        if (item.Icon == QLatin1String("Ink_Adjust")) return i;
    }
    return -1;
}

// The printer on a port without "USB" in its name, which its driver reaches.
struct SocketRoute {
    // Build it after the rig and keep it alive as long as the context is used: the context then
    // holds a pointer to this object's driver member, and the destructor does not put the earlier
    // driver back.
    explicit SocketRoute(EmulatorRig& rig)
        : socket(*rig.printer, test::PrinterBehindSocket::Replies::Read),
          driver(*rig.spooler, &socket, &rig.bus, rig.sharedMemory) {
        rig.context->driver = &driver;
    }
    // Must stay declared before driver: members are initialised in declaration order, and driver
    // is given this socket's address.
    test::PrinterBehindSocket socket;
    StandInDriver driver;
};

// A rig that declares no USB port. On its own its driver reaches nothing, which the unreachable
// printer test relies on; with a SocketRoute added, the driver reaches the printer through the
// socket.
EmulatorRigOptions OnSocket() {
    EmulatorRigOptions options;
    options.declareUsbPort = false;
    return options;
}

// What each read brings back from the printer, and the one request it sent.
struct ReadCase {
    const char* name;
    // Puts the value into the emulated printer before the read, in the form the printer holds it,
    // which can differ from the expected result.
    std::function<void(emu::PrinterState&)> hold;
    // The port name matters to the black mark read alone; the other steps take just the context.
    // An empty optional never equals expected, so a read without an answer fails the case.
    std::function<std::optional<std::int32_t>(AppContext&, const QString& usbPort)> read;
    std::int32_t expected;
    QString request;
};

TEST(ToolSteps, ReadsBringBackThePrintersValue) {
    const QString a100 = QStringLiteral("A100");
    const QString a200 = QStringLiteral("A200");
    const auto feedRead = feedprecision::FrameInstruction(feedprecision::ReadInstruction(false, 0));
    // The A200 case shows the scaling: the printer holds 8 and the step returns 4, while the A100
    // case returns its -5 unchanged. The vertical and single value feed precision cases both use
    // verticalAdjust, because the emulator keeps one value for the two.
    const ReadCase cases[] = {
        {"alignment, negative",
         [&](emu::PrinterState& s) { s.alignment[alignment::ReadModeCode(a100, alignment::kEconomy)] = -5; },
         [&](AppContext& c, const QString&) { return toolstep::ReadAlignment(c, a100, alignment::kEconomy); }, -5,
         Body(alignment::ReadCommand(a100, alignment::kEconomy))},
        {"alignment, held doubled on A200",
         [&](emu::PrinterState& s) { s.alignment[alignment::ReadModeCode(a200, alignment::kQuality)] = 8; },
         [&](AppContext& c, const QString&) { return toolstep::ReadAlignment(c, a200, alignment::kQuality); }, 4,
         Body(alignment::ReadCommand(a200, alignment::kQuality))},
        {"vertical, one byte", [](emu::PrinterState& s) { s.verticalAdjust = -3; },
         [](AppContext& c, const QString&) { return toolstep::ReadVerticalAdjustment(c, vertical::Encoding::OneByte); },
         -3, Body(vertical::ReadRequest(vertical::Encoding::OneByte))},
        {"vertical, two bytes", [](emu::PrinterState& s) { s.verticalAdjust = -90; },
         [](AppContext& c, const QString&) {
             return toolstep::ReadVerticalAdjustment(c, vertical::Encoding::TwoBytes);
         },
         -90, Body(vertical::ReadRequest(vertical::Encoding::TwoBytes))},
        {"feed precision, single value", [](emu::PrinterState& s) { s.verticalAdjust = -4; },
         [](AppContext& c, const QString&) { return toolstep::ReadFeedPrecision(c, false, 0); }, -4, Body(feedRead)},
        {"black mark state through USB",
         [](emu::PrinterState& s) {
             // Function 1, mode 0 and lock 1 give 1 * 100 + 0 * 10 + 1 = 101. Function and lock
             // differ from mode, so a mode digit in the wrong place shows up.
             s.values[kFunction] = 1;
             s.values[kMode] = 0;
             s.values[kLock] = 1;
         },
         [](AppContext& c, const QString& usbPort) {
             return std::optional<std::int32_t>(toolstep::ReadBlackMarkState(c, usbPort));
         },
         101, Body(blackmark::StateRequest())},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig per case, so neither the held values nor the recorded frames of one case reach
        // the next.
        EmulatorRig rig;
        // A failed ASSERT leaves the whole test, so the cases after it do not run either.
        ASSERT_TRUE(rig.loaded);
        rig.printer->Modify(c.hold);
        EXPECT_EQ(c.read(*rig.context, rig.portName), c.expected);
        // Comparing with a one-element list also proves that the step asked once and sent nothing
        // besides the request.
        EXPECT_EQ(Frames(rig), QStringList{c.request});
    }
}

// A reply that ends before its value, or none at all, is no answer.
struct FaultCase {
    const char* name;
    // Raw body bytes without the framing, unlike the hex text that Body and Frames return.
    QByteArray faultFor;  // the frame body the reply answers
    int truncateTo;       // -1: no reply at all
    // Tells whether the step claimed to have a value. It has to return false in every case of the
    // table.
    std::function<bool(AppContext&, const QString& usbPort)> answered;
};

TEST(ToolSteps, SpoiltRepliesAreNoAnswer) {
    const QString a100 = QStringLiteral("A100");
    // The lengths are chosen so that the reply still starts normally but stops before the value is
    // complete: 7 for the alignment and vertical reads, 14 for the black mark reply, whose last
    // value is the one lost.
    const FaultCase cases[] = {
        {"alignment, silent", QByteArray("\x12\x02", 2), -1,
         [&](AppContext& c, const QString&) {
             return toolstep::ReadAlignment(c, a100, alignment::kNormal).has_value();
         }},
        {"alignment, value cut off", QByteArray("\x12\x02", 2), 7,
         [&](AppContext& c, const QString&) {
             return toolstep::ReadAlignment(c, a100, alignment::kNormal).has_value();
         }},
        {"vertical, value cut off", QByteArray("\x12\x14", 2), 7,
         [](AppContext& c, const QString&) {
             return toolstep::ReadVerticalAdjustment(c, vertical::Encoding::TwoBytes).has_value();
         }},
        {"feed precision, silent", QByteArray("\x12\x14", 2), -1,
         [](AppContext& c, const QString&) { return toolstep::ReadFeedPrecision(c, false, 0).has_value(); }},
        {"black mark, last value cut off", QByteArray("\x05\x03", 2), 14,
         [](AppContext& c, const QString& usbPort) { return toolstep::ReadBlackMarkState(c, usbPort).has_value(); }},
        {"black mark, silent", QByteArray("\x05\x03", 2), -1,
         [](AppContext& c, const QString& usbPort) { return toolstep::ReadBlackMarkState(c, usbPort).has_value(); }},
        {"direct answer, silent", QByteArray("\x12\x07", 2), -1,
         [](AppContext& c, const QString&) {
             // Device 0 is the index the rig's own USB printer gets. The span {6, 1} asks for one
             // byte at offset 6, where the level stands.
             return toolstep::ReadDirectAnswer(c, 0, kInkQuery, {6, 1}).has_value();
         }},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatorRig rig;
        emu::FaultPlan plan;
        // The fault applies to this request's reply alone, so any other exchange the step makes is
        // answered as usual.
        plan.onlyFor = c.faultFor;
        // A negative length selects silence; otherwise the reply is sent but shortened to
        // truncateTo.
        plan.silent = c.truncateTo < 0;
        plan.truncateTo = c.truncateTo;
        rig.printer->SetFaults(plan);
        EXPECT_FALSE(c.answered(*rig.context, rig.portName));
        // Without this count the case could pass for the wrong reason, for example because the
        // request never reached the printer. Exactly one also means that the step did not ask
        // again after the spoilt reply.
        EXPECT_EQ(rig.printer->FaultedReplyCount(), 1);
    }
}

// Sets and patterns: the frames the printer received, and what it then holds.
struct SendCase {
    const char* name;
    std::function<Delivery(AppContext&)> send;
    // The complete list of bodies in order, so a set that omits its closing frame fails.
    QStringList frames;
    // Checked on the printer's state after sending, which shows that the printer understood the
    // frames and did not just receive them.
    std::function<bool(const emu::PrinterState&)> holds;
};

TEST(ToolSteps, SetsAndPatternsReachThePrinter) {
    const QString a100 = QStringLiteral("A100");
    // The count starts from a new rig, so 1 means this step printed its pattern once.
    const auto pattern = [](const emu::PrinterState& s) { return s.patternCount == 1; };
    const auto feedPrint = feedprecision::FrameInstruction(feedprecision::PrintInstruction(false, 0));
    // The sets show how values travel. In two bytes, 8 becomes 60 and goes out low byte first as
    // 3C 00; in one byte, -3 is the two's complement FD and -2 is FE. These sets end with 10 00
    // 01, and the feed precision case also expects the printer to have counted one commit.
    const SendCase cases[] = {
        {"alignment check pattern",
         [&](AppContext& c) {
             return toolstep::PrintAlignmentPattern(c, a100, alignment::kQuality, toolstep::AlignmentPattern::Check);
         },
         {Body(alignment::PrintCommand(a100, alignment::kQuality))},
         pattern},
        {"alignment result pattern",
         [&](AppContext& c) {
             // The result pattern's command is built from the mode alone, while the check
             // pattern's command also depends on the mechanism.
             return toolstep::PrintAlignmentPattern(c, a100, alignment::kHorizontalFine,
                                                    toolstep::AlignmentPattern::Result);
         },
         {Body(alignment::ResultCommand(alignment::kHorizontalFine))},
         pattern},
        {"vertical pattern",
         [](AppContext& c) { return toolstep::PrintVerticalPattern(c); },
         {Body(vertical::PrintPatternCommand())},
         pattern},
        {"feed pattern",
         [](AppContext& c) { return toolstep::PrintFeedPattern(c, false, 0); },
         {Body(feedPrint)},
         pattern},
        {"vertical, two bytes",
         [](AppContext& c) { return toolstep::SetVerticalAdjustment(c, vertical::Encoding::TwoBytes, 8); },
         {QStringLiteral("11 31 00 3C 00"), QStringLiteral("10 00 01")},
         [](const emu::PrinterState& s) { return s.verticalAdjust == 60; }},
        {"vertical, one byte",
         [](AppContext& c) { return toolstep::SetVerticalAdjustment(c, vertical::Encoding::OneByte, -3); },
         {QStringLiteral("11 31 00 FD"), QStringLiteral("10 00 01")},
         [](const emu::PrinterState& s) { return s.verticalAdjust == -3; }},
        {"feed precision, single value",
         [](AppContext& c) { return toolstep::SetFeedPrecision(c, false, 0, -2); },
         {QStringLiteral("11 31 00 FE"), QStringLiteral("10 00 01")},
         [](const emu::PrinterState& s) { return s.verticalAdjust == -2 && s.adjustCommitCount == 1; }},
    };
    for (const SendCase& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatorRig rig;
        EXPECT_TRUE(c.send(*rig.context));
        EXPECT_EQ(Frames(rig), c.frames);
        EXPECT_TRUE(c.holds(rig.printer->State()));
    }
}

// A printer whose driver reaches nothing takes no set, pattern or state read.
TEST(ToolSteps, UnreachablePrinterTakesNothing) {
    // No SocketRoute is added here, so the driver has no way to the printer and the steps must
    // report failure themselves.
    EmulatorRig rig(OnSocket());
    AppContext& context = *rig.context;
    const QString a100 = QStringLiteral("A100");
    const QString socketPort = QStringLiteral("SOCKET://127.0.0.1:1");
    EXPECT_FALSE(toolstep::PrintAlignmentPattern(context, a100, alignment::kNormal, toolstep::AlignmentPattern::Check));
    TSettingItem item;
    // The index comes from the loaded menu and needs no printer, so the set below fails on
    // delivery and not for want of an item.
    const std::int32_t alignmentItem = AlignmentItemIndex(context, item);
    ASSERT_GE(alignmentItem, 0);
    const Delivery set = toolstep::SetAlignment(context, kMaintenancePage, alignmentItem, alignment::kNormal, 10);
    EXPECT_FALSE(set);
    // The reason must not claim that nothing was sent, even though the emulator records no frame:
    // the step can't promise that to its caller once delivery has failed.
    EXPECT_FALSE(NothingWasSent(set.why()));
    EXPECT_FALSE(toolstep::ReadAlignment(context, a100, alignment::kNormal));
    EXPECT_FALSE(toolstep::SetVerticalAdjustment(context, vertical::Encoding::TwoBytes, 6));
    EXPECT_FALSE(toolstep::PrintVerticalPattern(context));
    EXPECT_FALSE(toolstep::SetFeedPrecision(context, false, 0, 1));
    EXPECT_FALSE(toolstep::PrintFeedPattern(context, false, 0));
    EXPECT_FALSE(
        toolstep::SendBlackMarkSetting(context, socketPort, blackmark::SwitchCommand(blackmark::Switch::LockOff)));
    const PrinterAnswer<std::int32_t> read = toolstep::ReadBlackMarkState(context, socketPort);
    EXPECT_FALSE(read);
    // NoDevice is the answer for a USB port that no device has. This port goes through the driver,
    // so its failure has to carry another reason.
    EXPECT_NE(read.why(), NoAnswer::NoDevice);
    // The records are not cleared anywhere in this test, so this covers all the calls above at
    // once.
    EXPECT_TRUE(Frames(rig).isEmpty());
    EXPECT_EQ(rig.printer->State().patternCount, 0);
}

// The position the item's rule gives a value for is set and read back; one it has none for is
// refused with the reason, and nothing is sent.
TEST(ToolSteps, AlignmentSetIsTheItemsCommandOrARefusal) {
    EmulatorRig rig;
    AppContext& context = *rig.context;
    TSettingItem item;
    const std::int32_t index = AlignmentItemIndex(context, item);
    ASSERT_GE(index, 0);
    const QString a100 = QStringLiteral("A100");

    // Position 13 stands for the value 3 under this item's rule, which is what the read further
    // down returns.
    const Delivery set = toolstep::SetAlignment(context, kMaintenancePage, index, alignment::kNormal, 13);
    EXPECT_TRUE(set);
    // Copied before the read below, whose own request would otherwise become the last frame.
    const QStringList frames = Frames(rig);
    // first() and last() need a list that is not empty, so this has to stop the test.
    ASSERT_FALSE(frames.isEmpty());
    // Just the opening and closing frames are fixed here; what lies between comes from the menu
    // item's command.
    EXPECT_EQ(frames.first(), QStringLiteral("10 00 00"));
    EXPECT_EQ(frames.last(), QStringLiteral("10 00 01"));
    EXPECT_EQ(toolstep::ReadAlignment(context, a100, alignment::kNormal), 3);
    EXPECT_EQ(rig.printer->State().adjustCommitCount, 1);

    // Leaves the records empty, so the last check sees what the refused set sent and nothing from
    // the accepted one.
    rig.printer->ClearRecords();
    const Delivery refused = toolstep::SetAlignment(context, kMaintenancePage, index, alignment::kNormal, 40);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.why(), NoAnswer::BadCommand);
    // The detail has to name the item by its menu title, so the message tells which setting was
    // refused.
    EXPECT_TRUE(refused.detail().contains(item.Title)) << refused.detail().toStdString();
    EXPECT_TRUE(Frames(rig).isEmpty());
}

// On A120 each feed distance holds its own value.
TEST(ToolSteps, A120FeedPrecisionIsPerDistance) {
    // Declared before the rig, so it is destroyed after it and outlives the rig that was given its
    // menu file.
    test::TempFiles files;
    EmulatorRigOptions options;
    options.menuFile = MenuOnMechanism(files, QStringLiteral("A120"));
    EmulatorRig rig(options);
    ASSERT_TRUE(rig.loaded);
    AppContext& context = *rig.context;
    // Four different values, distance d holding d + 3, so a read that ignores or shifts the
    // distance returns a wrong number.
    rig.printer->Modify([](emu::PrinterState& s) { s.feedPerDistance = {3, 4, 5, 6}; });
    for (int d = 0; d < feedprecision::kA120Distances; ++d)
        EXPECT_EQ(toolstep::ReadFeedPrecision(context, true, d), d + 3);

    rig.printer->ClearRecords();
    EXPECT_TRUE(toolstep::SetFeedPrecision(context, true, 2, 11));
    // The distance goes ahead of the value: 02 is the distance and 0B is 11. The single value form
    // has no distance byte.
    EXPECT_EQ(Frames(rig), (QStringList{QStringLiteral("11 31 00 02 0B"), QStringLiteral("10 00 01")}));
    // Distance 2 changes from 5 to 11 and its neighbours keep their values.
    EXPECT_EQ(rig.printer->State().feedPerDistance, (std::array<std::uint8_t, 4>{3, 4, 11, 6}));
    EXPECT_EQ(toolstep::ReadFeedPrecision(context, true, 2), 11);

    rig.printer->ClearRecords();
    EXPECT_TRUE(toolstep::PrintFeedPattern(context, true, 3));
    EXPECT_EQ(Frames(rig),
              QStringList{Body(feedprecision::FrameInstruction(feedprecision::PrintInstruction(true, 3)))});
}

// A USB port goes to the printer's own USB device, any other port through the driver; a USB port
// no device has is named as such and nothing is sent.
TEST(ToolSteps, BlackMarkTakesThePrintersRoute) {
    const QByteArray modeOne = blackmark::SwitchCommand(blackmark::Switch::Mode1);
    // One switch command reaches the printer as three frames, with the setting itself between 05
    // 01 and 05 02. Both routes must deliver the same three.
    const QStringList modeOneFrames{QStringLiteral("05 01"), QStringLiteral("04 22 01"), QStringLiteral("05 02")};
    {
        SCOPED_TRACE("USB");
        EmulatorRig rig;
        EXPECT_TRUE(toolstep::SendBlackMarkSetting(*rig.context, rig.portName, modeOne));
        EXPECT_EQ(Frames(rig), modeOneFrames);
        EXPECT_EQ(rig.printer->ItemValue(kMode), 1);
    }
    {
        SCOPED_TRACE("socket");
        EmulatorRig rig(OnSocket());
        // Has to follow the rig and come before the first step, since it replaces the driver the
        // context uses.
        SocketRoute route(rig);
        const QString port = QStringLiteral("SOCKET://127.0.0.1:1");
        // Mode is already 1 here, so its value would not show whether the later command arrived;
        // the recorded frames do.
        rig.printer->Modify([](emu::PrinterState& s) {
            s.values[kFunction] = 1;
            s.values[kMode] = 1;
            s.values[kLock] = 0;
        });
        EXPECT_EQ(toolstep::ReadBlackMarkState(*rig.context, port), 110);
        // Removes the state request from the records, so the comparison below sees the setting
        // alone.
        rig.printer->ClearRecords();
        EXPECT_TRUE(toolstep::SendBlackMarkSetting(*rig.context, port, modeOne));
        EXPECT_EQ(Frames(rig), modeOneFrames);
    }
    {
        SCOPED_TRACE("USB port without a device");
        EmulatorRig rig;
        // The rig does have a USB printer under its own port name. The step must not fall back to
        // that one, or to the driver, when the named port has no device.
        const PrinterAnswer<std::int32_t> read = toolstep::ReadBlackMarkState(*rig.context, kNoUsbDevice);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.why(), NoAnswer::NoDevice);
        EXPECT_FALSE(toolstep::SendBlackMarkSetting(*rig.context, kNoUsbDevice, modeOne));
        EXPECT_TRUE(Frames(rig).isEmpty());
    }
}

// The command is written to the USB device and, after the menu's pause, sent again for the
// answer, whose bytes in the span come back as text.
TEST(ToolSteps, DirectCommandIsWrittenThenAnswered) {
    EmulatorRig rig;
    AppContext& context = *rig.context;
    rig.printer->Modify([](emu::PrinterState& s) { s.inkLevelPercent = 0x2A; });
    const std::int32_t device = toolstep::DirectCommandDevice(context, rig.portName);
    EXPECT_EQ(device, 0);
    // -1 stands for no USB device, both for a port that is not USB and for a USB name that no
    // device has.
    EXPECT_EQ(toolstep::DirectCommandDevice(context, QStringLiteral("SOCKET://127.0.0.1:1")), -1);
    EXPECT_EQ(toolstep::DirectCommandDevice(context, kNoUsbDevice), -1);

    // After the write, when the command sent again reaches the printer, counted from the start
    // of that exchange.
    const auto frameAfterMs = [&](const std::function<void()>& exchange) {
        // Clears the records twice: first to check the write alone, then so that the frame timed
        // below belongs to the exchange and not to the write.
        rig.printer->ClearRecords();
        EXPECT_TRUE(toolstep::WriteDirectCommand(context, device, kInkQuery));
        EXPECT_EQ(Frames(rig), QStringList{QStringLiteral("12 07 07")});
        rig.printer->ClearRecords();
        const std::int64_t start = rig.clock.NowMs();
        exchange();
        const std::vector<emu::ReceivedFrame> frames = rig.printer->Frames();
        // EXPECT, not ASSERT, because the lambda returns a value; the check for an empty list in
        // the return then keeps front() from being called on one.
        EXPECT_EQ(frames.size(), 1U);
        return frames.empty() ? std::int64_t{-1} : frames.front().atMs - start;
    };
    // Starts as a failure, so the comparison below can't pass unless the exchange stored an
    // answer.
    PrinterAnswer<QString> answer = NoAnswer::TimedOut;
    const std::int64_t afterPause = frameAfterMs([&] {
        answer = toolstep::ReadDirectAnswer(context, device, kInkQuery, {6, 1});
    });
    // The level byte 0x2A comes back as two hex digits followed by a space, not as the number 42.
    EXPECT_EQ(answer, QStringLiteral("2A "));
    EXPECT_EQ(Frames(rig), QStringList{QStringLiteral("12 07 07")});
    // The same exchange without the menu's pause first.
    const std::int64_t atOnce = frameAfterMs([&] {
        QByteArray reply(1024, '\0');
        std::int32_t replyLength = 1024;
        // Sends the same command with the port reset and the menu's extra timeout, but without the
        // pause, which gives the baseline for the time comparison.
        DoWriteAndReadPrinter(
            context, device, WorkerHexToBytes(kInkQuery), reply, replyLength,
            {.resetFirst = true, .extraTimeoutMs = MenuWaitMs(context.menu->GlobalInfos().WriteReadDelay)});
    });
    // Subtracting the baseline removes the delays both exchanges share. The pause is a lower
    // bound, so the check allows extra time but fails if the pause is skipped or shortened.
    EXPECT_GE(afterPause - atOnce, context.menu->GlobalInfos().SleepBeforeRead);

    // An answer that ends before the span is no answer.
    EXPECT_FALSE(toolstep::ReadDirectAnswer(context, device, kInkQuery, {40, 2}));
    // The rig has no device 7, so the write must report failure.
    EXPECT_FALSE(toolstep::WriteDirectCommand(context, 7, kInkQuery));
}

// Without a USB device the command goes as a RAW job through the spooler; a printer the spooler
// does not know takes none.
TEST(ToolSteps, DirectCommandJobGoesThroughTheSpooler) {
    EmulatorRig rig;
    AppContext& context = *rig.context;
    // Takes no device index: the job goes to the printer named in the context, and the printer
    // receives the same body as over USB.
    EXPECT_TRUE(toolstep::SendDirectCommandJob(context, kInkQuery));
    EXPECT_EQ(Frames(rig), QStringList{QStringLiteral("12 07 07")});

    rig.printer->ClearRecords();
    // The context is changed in place, so this has to come after the successful job.
    context.printerName = QStringLiteral("Nobody");
    EXPECT_FALSE(toolstep::SendDirectCommandJob(context, kInkQuery));
    EXPECT_TRUE(Frames(rig).isEmpty());
}

}  // namespace
}  // namespace ps
