/*
 * Carries out single steps of the printer tools: each builds a command with a protocol helper,
 * sends it and decodes the reply into an optional value. Most steps go through the driver channel.
 * The black mark and direct command steps also have a USB route, where a port name is first turned
 * into a device number and the lookup, write and read are done under an ExchangeScope. A read
 * gives no value both when the exchange fails and when the reply cannot be decoded, so callers
 * cannot tell these apart by the value alone.
 */
#include "comm/ToolSteps.h"

#include "base/Diag.h"
#include "comm/AppContext.h"
#include "comm/DriverChannel.h"
#include "comm/DriverCommand.h"
#include "comm/ExchangeScope.h"
#include "comm/SchemeExchange.h"
#include "comm/USBPrinterPort.h"
#include "platform/Clock.h"
#include "platform/PortKind.h"
#include "protocol/AlignmentCommands.h"
#include "protocol/BlackMarkCommands.h"
#include "protocol/Command.h"
#include "protocol/FeedPrecisionCommands.h"
#include "protocol/InkDryCommands.h"
#include "protocol/PrinterClockCommands.h"

#include <algorithm>

namespace ps::toolstep {

namespace {

// The reply buffer of the black mark state read; the driver route asks for one byte less.
constexpr std::int32_t kBlackMarkReplyBytes = 1024;
// Job name handed to SendRawJob with each direct command.
const QString kDirectCommandJobName = QStringLiteral("Printer setting job");

}  // namespace

// The same counter picks the query, the reply length asked for and the decoding, so the three
// cannot drift apart.
std::optional<std::int32_t> ReadCounter(AppContext& context, counters::Counter counter,
                                        Pause pause) {
    // Pauses only when the caller asks for it and a menu is loaded, since the length comes from
    // the menu; a value of 500000 is held to 120000 ms.
    if (pause == Pause::MenuPauseFirst && context.menu)
        context.clock.SleepMs(MenuWaitMs(context.menu->GlobalInfos().SleepBeforeRead));
    const std::optional<QByteArray> reply =
        RequestThroughDriver(context, counters::Query(counter), counters::ReplyLength(counter));
    // A reply too short to hold the value, or another query's, is a failed query.
    return reply ? counters::DecodeReply(*reply, counter) : std::nullopt;
}

// Sends the same query and uses the same decoder as ReadCounter for TotalPages, but asks for a
// different reply length and never pauses first.
std::optional<std::int32_t> ReadFourInkTotalPages(AppContext& context) {
    const std::optional<QByteArray> reply =
        RequestThroughDriver(context, counters::Query(counters::Counter::TotalPages),
                             counters::kFourInkTotalReplyLength);
    return reply ? counters::DecodeReply(*reply, counters::Counter::TotalPages) : std::nullopt;
}

// The request is the same for every mechanism; only the decoding depends on it, so a wrong
// mechanism still gets a reply but may be read wrongly.
std::optional<std::uint32_t> ReadDryTime(AppContext& context, QStringView mechanism) {
    const std::optional<QByteArray> reply =
        RequestThroughDriver(context, inkdry::ReadRequest(), inkdry::kReadReplyLength);
    return reply ? inkdry::DecodeReply(*reply, mechanism) : std::nullopt;
}

bool SetDryTime(AppContext& context, int position, QStringView mechanism) {
    return SendDriverCommand(context, inkdry::SetCommand(position, mechanism));
}

std::optional<std::uint32_t> ReadClock(AppContext& context) {
    const std::optional<QByteArray> reply =
        RequestThroughDriver(context, printerclock::ReadRequest(), printerclock::kReadReplyLength);
    return reply ? printerclock::DecodeReply(*reply) : std::nullopt;
}

bool SetClock(AppContext& context, std::uint32_t value) {
    return SendDriverCommand(context, printerclock::SetCommand(value));
}

bool SendLock(AppContext& context, lock::LockAction action) {
    return SendDriverCommand(context, lock::LockCommand(action));
}

// The mechanism shapes both the request and the decoding, while adjustType goes into the request
// only. Pass the mechanism of the printer being asked.
std::optional<std::int32_t> ReadAlignment(AppContext& context, const QString& mechanism, int adjustType) {
    const std::optional<QByteArray> reply = RequestThroughDriver(
        context, alignment::ReadCommand(mechanism, adjustType), alignment::kReplyWanted);
    return reply ? alignment::DecodeReply(mechanism, *reply) : std::nullopt;
}

// The command depends on the menu's global settings and on the item at page and index, so without
// a menu nothing is sent and a default result comes back.
AlignmentSet SetAlignment(AppContext& context, std::uint8_t page, std::int32_t index, int adjustType,
                          int position) {
    if (!context.menu) return {};
    TSettingItem item;
    context.menu->GetItem(page, index, item);
    const alignment::SetCommand command =
        alignment::BuildSetCommand(context.messages, context.menu->GlobalInfos(), item, adjustType, position);
    // Checked before sending, so a refused position never reaches the printer. The refusal text
    // goes back with Refused; Done and Failed carry an empty one.
    if (!command.refusal.isEmpty()) return {SetOutcome::Refused, command.refusal};
    return {SendDriverCommand(context, command.bytes) ? SetOutcome::Done : SetOutcome::Failed, {}};
}

bool PrintAlignmentPattern(AppContext& context, const QString& mechanism, int adjustType,
                           AlignmentPattern pattern) {
    // The result pattern depends on adjustType alone; any other pattern value prints the one for
    // the mechanism.
    return SendDriverCommand(context, pattern == AlignmentPattern::Result
                                          ? alignment::ResultCommand(adjustType)
                                          : alignment::PrintCommand(mechanism, adjustType));
}

// Request, reply length and decoding must all use one encoding, and SetVerticalAdjustment needs
// the same one for its position.
std::optional<std::int32_t> ReadVerticalAdjustment(AppContext& context, vertical::Encoding encoding) {
    const std::optional<QByteArray> reply =
        RequestThroughDriver(context, vertical::ReadRequest(encoding), vertical::ReplyLength(encoding));
    // A reply that ends before the value is a failed read.
    return reply ? vertical::DecodeReply(encoding, *reply) : std::nullopt;
}

bool SetVerticalAdjustment(AppContext& context, vertical::Encoding encoding, int position) {
    return SendDriverCommand(context, vertical::SetCommand(encoding, position));
}

bool PrintVerticalPattern(AppContext& context) {
    return SendDriverCommand(context, vertical::PrintPatternCommand());
}

// a120 selects both the instruction and the decoding; distance only goes into the request. Read
// and print instructions are framed here, whereas the bytes of WriteCommand in SetFeedPrecision
// are sent as they come.
std::optional<int> ReadFeedPrecision(AppContext& context, bool a120, int distance) {
    const std::optional<QByteArray> reply = RequestThroughDriver(
        context, feedprecision::FrameInstruction(feedprecision::ReadInstruction(a120, distance)),
        feedprecision::kReplyBytesWanted);
    return reply ? feedprecision::DecodeReply(a120, *reply) : std::nullopt;
}

bool SetFeedPrecision(AppContext& context, bool a120, int distance, int position) {
    return SendDriverCommand(context, feedprecision::WriteCommand(a120, distance, position));
}

bool PrintFeedPattern(AppContext& context, bool a120, int distance) {
    return SendDriverCommand(context,
                             feedprecision::FrameInstruction(feedprecision::PrintInstruction(a120, distance)));
}

BlackMarkRead ReadBlackMarkState(AppContext& context, const QString& portName) {
    // Opened before the device lookup and held until the return, so the lookup and the exchange
    // that uses its number fall within one scope.
    const ExchangeScope scope(context);
    if (!IsUsbPortName(portName)) {
        // Printers on other ports answer through their driver, as for every other tool.
        const std::optional<QByteArray> reply =
            RequestThroughDriver(context, blackmark::StateRequest(), kBlackMarkReplyBytes - 1);
        return {reply ? blackmark::DecodeStateReply(*reply) : std::nullopt, false};
    }
    const std::int32_t device = UsbDeviceOf(context, portName);
    // The true flag marks a USB port for which no device was found, as distinct from a reply that
    // could not be decoded, which gives false.
    if (device < 0) return {std::nullopt, true};
    QByteArray reply(kBlackMarkReplyBytes, '\0');
    // Goes in as the 1024 bytes wanted and comes out as the bytes delivered, so DeliveredBytes can
    // leave out the zero fill behind the reply.
    std::int32_t replyLength = kBlackMarkReplyBytes;
    const std::int32_t extraMs = context.menu ? MenuWaitMs(context.menu->GlobalInfos().WriteReadDelay) : 0;
    if (!DoWriteAndReadPrinter(context, device, BytesToText(blackmark::StateRequest()), reply, replyLength, true,
                               false, extraMs, true))
        return {};
    // A reply too short for the three values is a failed read, not zeros.
    return {blackmark::DecodeStateReply(DeliveredBytes(reply, replyLength)), false};
}

bool SendBlackMarkSetting(AppContext& context, const QString& portName, const QByteArray& setting) {
    const ExchangeScope scope(context);
    // Any port but USB: through the printer's driver, never to some USB printer.
    if (!IsUsbPortName(portName)) return SendDriverCommand(context, setting);
    return context.ports && WriteUSBPrinter(*context.ports, setting, UsbDeviceOf(context, portName));
}

// Gives -1 for a port that is not USB or when no port library is loaded. A caller needs a device
// number for WriteDirectCommand and ReadDirectAnswer; SendDirectCommandJob goes by printer name
// and needs none.
std::int32_t DirectCommandDevice(AppContext& context, const QString& portName) {
    if (!IsUsbPortName(portName) || context.ports == nullptr) return -1;
    const ExchangeScope scope(context);
    return FindUSBPrinterIndex(*context.ports, portName);
}

bool SendDirectCommandJob(AppContext& context, const QString& command) {
    const ExchangeScope scope(context);
    return SendRawJob(context, context.printerName, directcommand::CommandBytes(command), kDirectCommandJobName);
}

bool WriteDirectCommand(AppContext& context, std::int32_t device, const QString& command) {
    const ExchangeScope scope(context);
    return context.ports && WriteUSBPrinter(*context.ports, directcommand::CommandBytes(command), device);
}

std::optional<QString> ReadDirectAnswer(AppContext& context, std::int32_t device, const QString& command,
                                        directcommand::AnswerSpan span) {
    // Both waits below come from the menu, and DoWriteAndReadPrinter fails without one, so this
    // returns before any sleep.
    if (!context.menu) return std::nullopt;
    const ExchangeScope scope(context);
    const TTagSections& globals = context.menu->GlobalInfos();
    context.clock.SleepMs(MenuWaitMs(globals.SleepBeforeRead));
    // The command is passed on as text, because DoWriteAndReadPrinter takes hex text, whereas
    // WriteDirectCommand converts it to bytes first.
    QByteArray answer(directcommand::kAnswerBufferBytes, '\0');
    auto answerLength = static_cast<std::int32_t>(directcommand::kAnswerBufferBytes);
    // The printer has queued its answer to the write already: the reply queue is emptied first,
    // so that the answer is the one to this command and not one a click before left there.
    if (!DoWriteAndReadPrinter(context, device, command, answer, answerLength, true, true,
                               MenuWaitMs(globals.WriteReadDelay), true)) {
        DiagError(QStringLiteral("從打印機的返回數據頭部找不到正確的指令，返回不正確！"));
        return std::nullopt;
    }
    // Only the delivered bytes are searched for the span. An answer that ends before it gives no
    // text and its own log entry, apart from the one for a failed exchange.
    const std::optional<QString> shown = directcommand::AnswerBytesText(DeliveredBytes(answer, answerLength), span);
    if (!shown) DiagError(QStringLiteral("打印機的返回數據比菜單項要顯示的字節短。"));
    return shown;
}

}  // namespace ps::toolstep
