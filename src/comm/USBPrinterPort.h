#pragma once

// USB port access: maps between a spooler port name ("USB://Quillory/TX-300?serial=A1B2C3"),
// the port library's device index and the device path; lists the USB printers for the user;
// asks a printer for its status byte; and offers plain reads and writes on one device. All of
// it goes through the port library, the USB status source and the clock that the creator hands
// in, so it runs the same on libusb, on the emulator and in tests.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <stdexcept>

namespace ps {

struct AppContext;
class Clock;
class PortLibrary;
class UsbPortStatus;

// What the user reads when a USB printer cannot be opened for a transfer.
QString UsbPrinterNotFoundText();

// Raised by the index-based transfers when the device cannot be opened.
class UsbPrinterNotFoundError : public std::runtime_error {
public:
    explicit UsbPrinterNotFoundError(const QString& reason);
    // The text for the user.
    QString Message() const { return UsbPrinterNotFoundText(); }
    // Why the port library could not open the device (a missing permission, say); may be empty.
    const QString& Reason() const { return m_reason; }

private:
    QString m_reason;
};

// Raised when a transfer is asked for while no device is open: a mistake of the caller.
class UsbPortAssertionError : public std::logic_error {
public:
    UsbPortAssertionError() : std::logic_error("Assertion failed in USBPrinterPort: no USB device is open") {}
};

class TUSBPrinterPort {
public:
    static constexpr std::int32_t kDefaultWaitTime = 5000;
    static constexpr std::int32_t kChunkBytes = 4096;
    static constexpr std::int64_t kChunkPauseMs = 10;

    // With bRefresh the devices are enumerated at once; without, status queries find no device
    // until Refresh or GetActiveUSBPrinters(…, true).
    TUSBPrinterPort(PortLibrary& ports, UsbPortStatus& status, Clock& clock, bool bRefresh);
    virtual ~TUSBPrinterPort();
    TUSBPrinterPort(const TUSBPrinterPort&) = delete;
    TUSBPrinterPort& operator=(const TUSBPrinterPort&) = delete;

    std::int32_t Timeout() const { return m_iWaitTime; }
    void SetTimeout(std::int32_t ms) { m_iWaitTime = ms; }
    // Outcome of the last Write or Read: 0, kErrorTimeout or kErrorInvalidAccess.
    int LastError() const { return m_lastError; }

    void Refresh();
    // By spooler port name: false without any I/O unless the name contains "USB" and a device
    // with exactly that port name was enumerated.
    bool GetPrinterStatusByte(const QString& strUSBPort, std::uint8_t& byStatus);
    // By index into the enumerated devices.
    bool GetPrinterStatusByte(std::int32_t nPort, std::uint8_t& byStatus);
    // Replaces PrinterInfos with the display lines (after enumerating again when Refresh is set).
    void GetActiveUSBPrinters(QStringList& PrinterInfos, bool Refresh);

    bool OpenUSBPort(const QString& strUSBPort);
    bool OpenUSBPort(std::uint32_t nPort);
    void CloseUSBPort();
    // On the open device; UsbPortAssertionError when none is.
    std::int32_t Write(const char* pBuf, std::int32_t nBuf);
    std::int32_t Read(char* pBuf, std::int32_t nBuf);

    // Open the device with that index, transfer, close. A negative index does nothing;
    // UsbPrinterNotFoundError when the device cannot be opened.
    std::int32_t WriteData(std::int32_t nPort, const char* pBuf, std::int32_t nBuf);
    void ReadData(std::int32_t nPort, char* pBuf, std::int32_t& nBuf);
    // Writes nBuf bytes of pBuf, then reads at most nBufMax bytes into pBuf; nBuf gets the count read.
    void WriteAndRead(std::int32_t nPort, char* pBuf, std::int32_t nBufMax, std::int32_t& nBuf);

    const QStringList& FileNames() const { return m_slFileNames; }
    const QStringList& PortFileNames() const { return m_slPort_FileName; }
    const QStringList& PrinterNameLines() const { return m_slPort_PrinterName_SN; }

private:
    QString FilePathOfPort(const QString& portName) const;
    void RequireOpenDevice() const;
    void OpenOrThrow(std::int32_t nPort);

    std::int32_t m_iWaitTime = kDefaultWaitTime;
    QStringList m_slFileNames;
    QStringList m_slPort_FileName;
    QStringList m_slPort_PrinterName_SN;
    std::int32_t m_hCurrentFile = -1;

    PortLibrary& m_ports;
    UsbPortStatus& m_status;
    Clock& m_clock;
    int m_lastError = 0;
};

// The value of a device id field for the display lines: after "NAME:" (case-sensitive) up to
// the next ';' or the end of the text; empty when the field is absent.
QString DeviceIdField(const QString& deviceId, const QString& name);
// The device id extraction of the printer list: after the four-character key ("MDL:", "MFG:"),
// at most 50 characters cut before the first ';' (empty without a ';' among them). False, with
// value untouched, when the key is absent.
bool ListDeviceIdField(const QString& deviceId, const QString& key, QString& value);
// The serial number part of a device path: between the first '#' at or after the 10th character
// and the next '#' at least 3 characters further on; empty when the path has no such part.
QString SerialFromDevicePath(const QString& devicePath);
// "USB://...:  QuilloryTX-300   <ABC123>".
QString UsbPrinterDisplayLine(const QString& portName, const QString& make, const QString& model,
                              const QString& serial);
// The port choice tokens: blanks and commas separate, a run of them counts once, a double-quoted
// token may hold them ("" inside quotes is one quote character).
QStringList SplitLocalPortTokens(const QString& portsText);

// The port library index of the USB printer whose port name equals PortName exactly, counted
// over every enumerated device (the number the library opens, less one); -1 when none matches.
// Enumerates afresh.
std::int32_t FindUSBPrinterIndex(PortLibrary& ports, const QString& PortName);
// The same through the context's port library; -1 without one.
std::int32_t UsbDeviceOf(const AppContext& context, const QString& portName);
// Enumerates and appends make + model + Separator + port name to Names and the device path to
// Files for every device whose id has "MDL:"; the number of lines in Names (-1 without a list).
std::int32_t ListUSBPrinters(PortLibrary& ports, QStringList* Names, QStringList* Files, const QString& Separator);
// The main view's port choice from the LocalPorts setting, "_USB" expanded to the USB printers;
// the number of lines in Files, -1 without a list.
std::int32_t GetLocalPortList(PortLibrary& ports, const QString& PortsText, QStringList* Names, QStringList* Files);
// Writes the bytes to the USB printer with that zero-based number; true when all went out.
bool WriteUSBPrinter(PortLibrary& ports, const QByteArray& Data, std::int32_t iUSBPrinter);

}  // namespace ps
