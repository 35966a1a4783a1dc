#pragma once

// Moving item values between the printer and the menu model: one item, a whole page, raw
// command bytes, and the export of a page's current values for the printer driver. USB
// printers are reached through the read/write worker, others through the driver data channel.

#include "comm/PrinterAnswer.h"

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

// How one exchange with a USB printer runs.
struct ExchangeOptions {
    bool readReply = true;            // read the printer's reply after the write
    bool resetFirst = false;          // drain what the printer has queued first, and read the reply to its end
    std::int32_t extraTimeoutMs = 0;  // added to the menu's TimeOutPage
    bool findHead = true;             // the reply starts at its first 1B 1D 1E
};

// One exchange with the USB printer of that zero-based number. reply: the reply buffer (its
// size is the buffer size); replyLength: bytes wanted in, bytes delivered out. The wait keeps
// the user interface alive and ends as soon as the worker finishes. NoMenu without a loaded
// menu, whose settings time the exchange.
Delivery DoWriteAndReadPrinter(AppContext& context, std::int32_t iUSBPrinter, const QByteArray& bytes,
                               QByteArray& reply, std::int32_t& replyLength, const ExchangeOptions& options);

// The same for a printer named in the spooler: only for a printer that is online on a USB port,
// with the number of its own USB device.
Delivery DoWriteAndReadPrinterByName(AppContext& context, const QString& printerName, const QByteArray& bytes,
                                     QByteArray& reply, std::int32_t& replyLength, const ExchangeOptions& options);

// Raw bytes to the command-line printer, no reply.
Delivery WritePrinter(AppContext& context, const QByteArray& bytes);
// Raw bytes to the command-line printer, and its reply.
Delivery WriteAndReadPrinter(AppContext& context, const QByteArray& bytes, QByteArray& reply, std::int32_t& replyLength,
                             bool findHead);

// The current item's value through a USB port (kNoValue: the reply carries none).
PrinterAnswer<std::int32_t> GetItemValueFromUSBPrinter(AppContext& context, std::int32_t iUSBPrinter);
// The item of that page and index through the driver data channel (kNoValue: the reply carries
// none). BadCommand, with the parser's text as detail, when the menu's read command is not
// hexadecimal.
PrinterAnswer<std::int32_t> GetItemValueFromPrinter(AppContext& context, std::uint8_t page, std::int32_t index);

// Reads every item of the page in one command and stores the values.
Delivery GetPrinterValues_ForPage(AppContext& context, std::int32_t iUSBPrinter, std::uint8_t page);
// The same command and decoding through the driver data channel, which reaches a printer on
// any port.
Delivery GetPrinterValuesThroughDriver(AppContext& context, std::uint8_t page);
// The page read of the command-line printer on its own route: its USB device on a USB port, the
// driver data channel on every other port.
Delivery ReadPageValuesOfPrinter(AppContext& context, std::uint8_t page);
// Raw bytes to the command-line printer on the same route as its page read (its USB device on
// a USB port, the driver data channel elsewhere), no reply read.
Delivery WriteToPrinterOnItsRoute(AppContext& context, const QByteArray& bytes);

// Notes in the exchange log (when one is open) that the last exchange's reply did not answer
// its request: the line after the exchange's own.
void LogUnanswered(AppContext& context, NoAnswer why, const QString& note);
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
