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
#include <type_traits>

namespace ps::toolstep {

namespace {

// The reply buffer of the black mark state read; the driver route asks for one byte less.
constexpr std::int32_t kBlackMarkReplyBytes = 1024;
// Job name handed to SendRawJob with each direct command.
const QString kDirectCommandJobName = QStringLiteral("Printer setting job");

// A reply the tool's decoder could not read: one that does not begin as its request does (the
// frame head and the command's two class bytes) answers something else; one that does was cut
// short.
NoAnswer UndecodedReply(AppContext& context, const QByteArray& request, QByteArrayView reply) {
    constexpr qsizetype kHead = 5;
    const bool sameHead =
        reply.size() >= kHead && request.size() >= kHead && reply.first(kHead) == request.first(kHead);
    const NoAnswer why = sameHead ? NoAnswer::ShortReply : NoAnswer::WrongReply;
    LogUnanswered(context, why, QStringLiteral("the tool's reply could not be read"));
    return why;
}

// The driver's reply to request, read by decode.
template <typename Decode>
auto AskThroughDriver(AppContext& context, const QByteArray& request, qsizetype replyLength, Decode decode)
    -> PrinterAnswer<typename std::invoke_result_t<Decode, const QByteArray&>::value_type> {
    using Value = typename std::invoke_result_t<Decode, const QByteArray&>::value_type;
    const PrinterAnswer<QByteArray> reply = RequestThroughDriver(context, request, replyLength);
    if (!reply) return reply.Failed<Value>();
    const auto value = decode(*reply);
    if (!value) return UndecodedReply(context, request, *reply);
    return *value;
}

}  // namespace

PrinterAnswer<std::int32_t> ReadCounter(AppContext& context, counters::Counter counter, Pause pause) {
    if (pause == Pause::MenuPauseFirst && context.menu)
        context.clock.SleepMs(MenuWaitMs(context.menu->GlobalInfos().SleepBeforeRead));
    // A reply too short to hold the value, or another query's, is a failed query.
    return AskThroughDriver(context, counters::Query(counter), counters::ReplyLength(counter),
                            [counter](const QByteArray& reply) { return counters::DecodeReply(reply, counter); });
}

PrinterAnswer<std::int32_t> ReadFourInkTotalPages(AppContext& context) {
    return AskThroughDriver(
        context, counters::Query(counters::Counter::TotalPages), counters::kFourInkTotalReplyLength,
        [](const QByteArray& reply) { return counters::DecodeReply(reply, counters::Counter::TotalPages); });
}

PrinterAnswer<std::uint32_t> ReadDryTime(AppContext& context, QStringView mechanism) {
    return AskThroughDriver(context, inkdry::ReadRequest(), inkdry::kReadReplyLength,
                            [mechanism](const QByteArray& reply) { return inkdry::DecodeReply(reply, mechanism); });
}

Delivery SetDryTime(AppContext& context, int position, QStringView mechanism) {
    return SendDriverCommand(context, inkdry::SetCommand(position, mechanism));
}

PrinterAnswer<std::uint32_t> ReadClock(AppContext& context) {
    return AskThroughDriver(context, printerclock::ReadRequest(), printerclock::kReadReplyLength,
                            [](const QByteArray& reply) { return printerclock::DecodeReply(reply); });
}

Delivery SetClock(AppContext& context, std::uint32_t value) {
    return SendDriverCommand(context, printerclock::SetCommand(value));
}

Delivery SendLock(AppContext& context, lock::LockAction action) {
    return SendDriverCommand(context, lock::LockCommand(action));
}

PrinterAnswer<std::int32_t> ReadAlignment(AppContext& context, const QString& mechanism, int adjustType) {
    return AskThroughDriver(context, alignment::ReadCommand(mechanism, adjustType), alignment::kReplyWanted,
                            [&mechanism](const QByteArray& reply) { return alignment::DecodeReply(mechanism, reply); });
}

Delivery SetAlignment(AppContext& context, std::uint8_t page, std::int32_t index, int adjustType, int position) {
    if (!context.menu) return NoAnswer::NoMenu;
    TSettingItem item;
    context.menu->GetItem(page, index, item);
    const alignment::SetCommand command =
        alignment::BuildSetCommand(context.messages, context.menu->GlobalInfos(), item, adjustType, position);
    if (!command.refusal.isEmpty()) return {NoAnswer::BadCommand, command.refusal};
    return SendDriverCommand(context, command.bytes);
}

Delivery PrintAlignmentPattern(AppContext& context, const QString& mechanism, int adjustType,
                               AlignmentPattern pattern) {
    return SendDriverCommand(context, pattern == AlignmentPattern::Result
                                          ? alignment::ResultCommand(adjustType)
                                          : alignment::PrintCommand(mechanism, adjustType));
}

PrinterAnswer<std::int32_t> ReadVerticalAdjustment(AppContext& context, vertical::Encoding encoding) {
    // A reply that ends before the value is a failed read.
    return AskThroughDriver(context, vertical::ReadRequest(encoding), vertical::ReplyLength(encoding),
                            [encoding](const QByteArray& reply) { return vertical::DecodeReply(encoding, reply); });
}

Delivery SetVerticalAdjustment(AppContext& context, vertical::Encoding encoding, int position) {
    return SendDriverCommand(context, vertical::SetCommand(encoding, position));
}

Delivery PrintVerticalPattern(AppContext& context) {
    return SendDriverCommand(context, vertical::PrintPatternCommand());
}

PrinterAnswer<int> ReadFeedPrecision(AppContext& context, bool a120, int distance) {
    return AskThroughDriver(context, feedprecision::FrameInstruction(feedprecision::ReadInstruction(a120, distance)),
                            feedprecision::kReplyBytesWanted,
                            [a120](const QByteArray& reply) { return feedprecision::DecodeReply(a120, reply); });
}

Delivery SetFeedPrecision(AppContext& context, bool a120, int distance, int position) {
    return SendDriverCommand(context, feedprecision::WriteCommand(a120, distance, position));
}

Delivery PrintFeedPattern(AppContext& context, bool a120, int distance) {
    return SendDriverCommand(context, feedprecision::FrameInstruction(feedprecision::PrintInstruction(a120, distance)));
}

PrinterAnswer<std::int32_t> ReadBlackMarkState(AppContext& context, const QString& portName) {
    const ExchangeScope scope(context);
    if (!IsUsbPortName(portName)) {
        // Printers on other ports answer through their driver, as for every other tool.
        return AskThroughDriver(context, blackmark::StateRequest(), kBlackMarkReplyBytes - 1,
                                [](const QByteArray& reply) { return blackmark::DecodeStateReply(reply); });
    }
    const std::int32_t device = UsbDeviceOf(context, portName);
    if (device < 0) return NoAnswer::NoDevice;
    QByteArray reply(kBlackMarkReplyBytes, '\0');
    std::int32_t replyLength = kBlackMarkReplyBytes;
    const std::int32_t extraMs = context.menu ? MenuWaitMs(context.menu->GlobalInfos().WriteReadDelay) : 0;
    const Delivery exchanged = DoWriteAndReadPrinter(context, device, blackmark::StateRequest(), reply, replyLength,
                                                     {.extraTimeoutMs = extraMs});
    if (!exchanged) return exchanged.Failed<std::int32_t>();
    // A reply too short for the three values is a failed read, not zeros.
    const QByteArrayView delivered = DeliveredBytes(reply, replyLength);
    const std::optional<std::int32_t> state = blackmark::DecodeStateReply(delivered);
    if (!state) return UndecodedReply(context, blackmark::StateRequest(), delivered);
    return *state;
}

Delivery SendBlackMarkSetting(AppContext& context, const QString& portName, const QByteArray& setting) {
    const ExchangeScope scope(context);
    // Any port but USB: through the printer's driver, never to some USB printer.
    if (!IsUsbPortName(portName)) return SendDriverCommand(context, setting);
    const std::int32_t device = UsbDeviceOf(context, portName);
    if (context.ports == nullptr || device < 0) return NoAnswer::NoDevice;
    if (!WriteUSBPrinter(*context.ports, setting, device)) return NoAnswer::NotDelivered;
    return Delivered{};
}

// Gives -1 for a port that is not USB or when no port library is loaded. A caller needs a device
// number for WriteDirectCommand and ReadDirectAnswer; SendDirectCommandJob goes by printer name
// and needs none.
std::int32_t DirectCommandDevice(AppContext& context, const QString& portName) {
    if (!IsUsbPortName(portName) || context.ports == nullptr) return -1;
    const ExchangeScope scope(context);
    return FindUSBPrinterIndex(*context.ports, portName);
}

Delivery SendDirectCommandJob(AppContext& context, const QString& command) {
    const ExchangeScope scope(context);
    if (!SendRawJob(context, context.printerName, directcommand::CommandBytes(command), kDirectCommandJobName))
        return NoAnswer::NotDelivered;
    return Delivered{};
}

Delivery WriteDirectCommand(AppContext& context, std::int32_t device, const QString& command) {
    const ExchangeScope scope(context);
    if (context.ports == nullptr || device < 0) return NoAnswer::NoDevice;
    if (!WriteUSBPrinter(*context.ports, directcommand::CommandBytes(command), device)) return NoAnswer::NotDelivered;
    return Delivered{};
}

PrinterAnswer<QString> ReadDirectAnswer(AppContext& context, std::int32_t device, const QString& command,
                                        directcommand::AnswerSpan span) {
    if (!context.menu) return NoAnswer::NoMenu;
    const ExchangeScope scope(context);
    const TTagSections& globals = context.menu->GlobalInfos();
    context.clock.SleepMs(MenuWaitMs(globals.SleepBeforeRead));
    QByteArray answer(directcommand::kAnswerBufferBytes, '\0');
    auto answerLength = static_cast<std::int32_t>(directcommand::kAnswerBufferBytes);
    // The printer has queued its answer to the write already: the reply queue is emptied first,
    // so that the answer is the one to this command and not one a click before left there.
    const Delivery exchanged =
        DoWriteAndReadPrinter(context, device, WorkerHexToBytes(command), answer, answerLength,
                              {.resetFirst = true, .extraTimeoutMs = MenuWaitMs(globals.WriteReadDelay)});
    if (!exchanged) {
        DiagError(QStringLiteral("從打印機的返回數據頭部找不到正確的指令，返回不正確！"));
        return exchanged.Failed<QString>();
    }
    const std::optional<QString> shown = directcommand::AnswerBytesText(DeliveredBytes(answer, answerLength), span);
    if (!shown) {
        DiagError(QStringLiteral("打印機的返回數據比菜單項要顯示的字節短。"));
        return NoAnswer::ShortReply;
    }
    return *shown;
}

}  // namespace ps::toolstep
