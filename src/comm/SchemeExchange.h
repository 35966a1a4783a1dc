#pragma once

// Moving item values between the printer and the menu model: one item, a whole page, raw
// command bytes, and the export of a page's current values for the printer driver. USB
// printers are reached through the read/write worker, others through the driver data channel.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace ps {

struct AppContext;
class TSchemeOptions2;

// Waits that come from the menu file (TimeOutPage, WriteReadDelay, SleepBeforeRead; a version-1
// menu comes from the printer itself) are held to 0 .. kLongestMenuWaitMs, so a damaged value
// can neither overflow a sum nor make a wait last for ever.
inline constexpr std::int32_t kLongestMenuWaitMs = 120000;
std::int32_t MenuWaitMs(std::int64_t ms);

// One exchange with the USB printer of that zero-based number. reply: the reply buffer (its
// size is the buffer size); replyLength: bytes wanted in, bytes delivered out. The wait keeps
// the user interface alive and ends as soon as the worker finishes. False without a loaded menu,
// whose settings time the exchange.
bool DoWriteAndReadPrinter(AppContext& context, std::int32_t iUSBPrinter, const QString& hex, QByteArray& reply,
                           std::int32_t& replyLength, bool readReply, bool resetFirst, std::int32_t extraTimeoutMs,
                           bool findHead);

// The same for a printer named in the spooler: only for a printer that is online on a USB port,
// with the number of its own USB device.
bool DoWriteAndReadPrinterByName(AppContext& context, const QString& printerName, const QString& hex,
                                 QByteArray& reply, std::int32_t& replyLength, bool readReply, bool resetFirst,
                                 std::int32_t extraTimeoutMs, bool findHead);

// Raw bytes to the command-line printer, no reply. An offline printer gets message PrinterNotFound.
bool WritePrinter(AppContext& context, const QByteArray& bytes);
// Raw bytes to the command-line printer, and its reply.
bool WriteAndReadPrinter(AppContext& context, const QByteArray& bytes, QByteArray& reply, std::int32_t& replyLength,
                         bool findHead);

// The current item's value through a USB port, or through the driver data channel.
bool GetItemValueFromUSBPrinter(AppContext& context, std::int32_t iUSBPrinter, std::int32_t& iPrinterItemValue);
// The item of that page and index through the driver data channel (the value left as it was
// when the reply carries none).
bool GetItemValueFromPrinter(AppContext& context, std::uint8_t page, std::int32_t index, std::int32_t& iPrinterItemValue);

// Reads every item of the page in one command and stores the values.
bool GetPrinterValues_ForPage(AppContext& context, std::int32_t iUSBPrinter, std::uint8_t page);
// The same command and decoding through the driver data channel, which reaches a printer on
// any port.
bool GetPrinterValuesThroughDriver(AppContext& context, std::uint8_t page);
// The page read of the command-line printer on its own route: its USB device on a USB port, the
// driver data channel on every other port. False for an unknown or offline printer.
bool ReadPageValuesOfPrinter(AppContext& context, std::uint8_t page);
// Raw bytes to the command-line printer on the same route as its page read (its USB device on
// a USB port, the driver data channel elsewhere), no reply read. False for an unknown or
// offline printer, or when the bytes did not go out.
bool WriteToPrinterOnItsRoute(AppContext& context, const QByteArray& bytes);
// Decodes a page reply (from its origin on) into the current values of the page's items; an
// item the reply has no value for gets the no-value marker.
void SetAllCurrentValues_ForPage(TSchemeOptions2& menu, QByteArrayView reply, std::uint8_t page);

// Writes the current-values file (printer file stem, no extension) from a fresh page read of
// the command-line printer on its own route (ReadPageValuesOfPrinter); deletes an old file
// first. False when nothing was written.
bool CreatePrinterValuesIni_ForPage(AppContext& context, std::uint8_t page);

// The current-values file's text for the page's current values: "[CurrentValues]", the time,
// one line per item (CR LF line ends).
QString CurrentValuesText(const AppContext& context, std::uint8_t page);

// A value title without its bracketed remark: cut before the first " (", keeping the blank.
QString CutTitleRemark(const QString& title);

}  // namespace ps
