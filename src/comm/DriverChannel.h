#pragma once

// Everything that goes through the spooler and the printer driver: the printer's port and
// online state, the driver's menu file, the driver data channel, the "TimeData" value and RAW
// jobs. Each call asks the spooler afresh; nothing is cached.

#include "comm/PrinterAnswer.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace ps {

struct AppContext;
class Spooler;

// "Session\%d\QYPRW_APP1" for the session the program runs in.
QString DriverChannelName(int sessionId);

// Port name and online flag; false (outputs unchanged) for a printer the spooler does not know.
bool GetPrinterPort(AppContext& context, const QString& printerName, QString& portName, bool& online);

// The model in a driver name: the text after its first blank (the whole name when it has none).
QString DriverModel(const QString& driverName);
// model + "_Settings.Dat", with path separators in the model replaced.
QString MenuFileNameOfModel(QString model);

// Driver directory + "/3/" + model + "_Settings.Dat", where model is the driver name after its
// first blank (the whole name when it has none). False (path unchanged) for an unknown printer.
bool GetDriverMenuFileName(AppContext& context, const QString& printerName, QString& menuFile);
// The same for a driver name already asked of the spooler (a listing of every printer).
QString DriverMenuFileName(Spooler& spooler, const QString& driverName);

// One exchange over the driver data channel. replyLength: bytes wanted in, delivered out; the
// copy into reply is bounded by reply's size and the block's data area. reply may be the same
// object as command. Offline for a printer the spooler cannot open; NotDelivered when the
// channel could not be used or the driver failed a command without reply; TimedOut when the
// driver brought no reply.
Delivery DriverWriteAndRead(AppContext& context, const QString& printerName, const QByteArray& command,
                            std::int32_t& replyLength, QByteArray& reply);

// The work on the printer is done: the driver closes the connection it kept open for it (a
// printer that takes one connection at a time is free for others at once).
void EndDriverWork(AppContext& context, const QString& printerName);

bool SetPrinterTimeData(AppContext& context, const QString& printerName, const QByteArray& data);
// At most maxBytes of the stored value into data.
bool GetPrinterTimeData(AppContext& context, const QString& printerName, QByteArray& data, qsizetype maxBytes);

// One RAW job named "Print test"; false when the printer is unknown or the spooler refuses it.
bool SendPrintTestJob(AppContext& context, const QString& printerName, const QByteArray& data);
// One RAW job under the document name; the job's own success.
bool SendRawJob(AppContext& context, const QString& printerName, const QByteArray& data, const QString& documentName);

}  // namespace ps
