#include "comm/USBPrinterPort.h"

#include "comm/AppContext.h"

#include "platform/Clock.h"
#include "platform/PortKind.h"
#include "platform/PortLibrary.h"
#include "platform/UsbPortStatus.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace ps {

namespace {

// The library's write time-out for WriteUSBPrinter.
constexpr int kWriteUsbPrinterTimeoutMs = 2000;
// More devices than any machine has: a library reporting more is not believed.
constexpr int kMostUsbDevices = 4096;
// The list extraction looks at this many characters after the key.
constexpr qsizetype kListFieldWindow = 50;
// The serial part of a device path starts at a '#' at or after this (0-based) position.
constexpr qsizetype kSerialSearchStart = 9;
// The closing '#' is sought from three places after the opening one, so a serial part found this
// way has at least two characters.
constexpr qsizetype kSerialMinDistance = 3;

struct UsbPrinterLine {
    QString makeAndModel;
    QString portName;
    QString filePath;
};

int DeviceCount(PortLibrary& ports) {
    return std::clamp(ports.USBPrintRefresh(), 0, kMostUsbDevices);
}

// One entry per enumerated device whose id has "MDL:", in enumeration order.
std::vector<UsbPrinterLine> UsbPrinterLines(PortLibrary& ports) {
    std::vector<UsbPrinterLine> lines;
    const int count = DeviceCount(ports);
    for (int i = 0; i < count; ++i) {
        QString portName;
        QString deviceId;
        // Devices are left out here and below, so a position in the result is not a device number;
        // use FindUSBPrinterIndex for that.
        if (!ports.GetUSBHWID(i, portName, deviceId)) continue;
        QString model;
        if (!ListDeviceIdField(deviceId, QStringLiteral("MDL:"), model)) continue;
        QString make;
        // The result is not checked because a missing make only leaves that part of the name
        // empty, while a missing model drops the device.
        ListDeviceIdField(deviceId, QStringLiteral("MFG:"), make);
        lines.push_back({make + model, portName, ports.GetUSBPrintFileName(i)});
    }
    return lines;
}

bool IsTokenBlank(QChar c) {
    return c.unicode() <= u' ';
}

// Closes the device of an index-based transfer however the transfer ends.
class CloseOnExit {
public:
    explicit CloseOnExit(TUSBPrinterPort& port) : m_port(port) {}
    // Runs after the return value has been computed and also when a transfer throws.
    ~CloseOnExit() { m_port.CloseUSBPort(); }
    CloseOnExit(const CloseOnExit&) = delete;
    CloseOnExit& operator=(const CloseOnExit&) = delete;

private:
    TUSBPrinterPort& m_port;
};

}  // namespace

QString UsbPrinterNotFoundText() {
    return QStringLiteral("没有找到打印机，请确认打印机已正常开机并连接好USB线！");
}

UsbPrinterNotFoundError::UsbPrinterNotFoundError(const QString& reason)
    : std::runtime_error(UsbPrinterNotFoundText().toStdString()), m_reason(reason) {}

// Only references are kept, so the library, status source and clock must outlive this object; the
// destructor may still close a device through the library.
TUSBPrinterPort::TUSBPrinterPort(PortLibrary& ports, UsbPortStatus& status, Clock& clock, bool bRefresh)
    : m_ports(ports), m_status(status), m_clock(clock) {
    if (bRefresh) Refresh();
}

TUSBPrinterPort::~TUSBPrinterPort() {
    CloseUSBPort();
}

void TUSBPrinterPort::Refresh() {
    m_slFileNames.clear();
    m_slPort_FileName.clear();
    m_slPort_PrinterName_SN.clear();
    const int count = DeviceCount(m_ports);
    for (int i = 0; i < count; ++i) {
        const QString filePath = m_ports.GetUSBPrintFileName(i);
        QString portName;
        QString deviceId;
        m_ports.GetUSBHWID(i, portName, deviceId);
        m_slFileNames.append(filePath);
        m_slPort_FileName.append(portName + QLatin1Char('=') + filePath);
        m_slPort_PrinterName_SN.append(UsbPrinterDisplayLine(portName, DeviceIdField(deviceId, QStringLiteral("MFG")),
                                                             DeviceIdField(deviceId, QStringLiteral("MDL")),
                                                             SerialFromDevicePath(filePath)));
    }
}

// Searches the lists of the last Refresh and returns the first match. An empty result means no
// such port, or a device enumerated without a path; callers treat both as not found.
QString TUSBPrinterPort::FilePathOfPort(const QString& portName) const {
    // A CUPS-style port name holds '=' itself ("?serial="); a device path never does, so the
    // line splits at its last '='.
    for (const QString& line : m_slPort_FileName) {
        const qsizetype separator = line.lastIndexOf(QLatin1Char('='));
        if (separator >= 0 && QStringView(line).left(separator) == portName) return line.mid(separator + 1);
    }
    return {};
}

// Asks by device path, so no device has to be opened first. byStatus is written only on success.
bool TUSBPrinterPort::GetPrinterStatusByte(const QString& strUSBPort, std::uint8_t& byStatus) {
    if (!IsUsbPortName(strUSBPort)) return false;
    const QString filePath = FilePathOfPort(strUSBPort);
    if (filePath.isEmpty()) return false;
    const std::optional<std::uint8_t> status = m_status.PortStatusOfDevice(filePath);
    if (!status) return false;
    byStatus = *status;
    return true;
}

bool TUSBPrinterPort::GetPrinterStatusByte(std::int32_t nPort, std::uint8_t& byStatus) {
    if (nPort < 0 || nPort >= m_slFileNames.size()) return false;
    const std::optional<std::uint8_t> status = m_status.PortStatusOfDevice(m_slFileNames[nPort]);
    if (!status) return false;
    byStatus = *status;
    return true;
}

void TUSBPrinterPort::GetActiveUSBPrinters(QStringList& PrinterInfos, bool Refresh) {
    if (Refresh) this->Refresh();
    PrinterInfos = m_slPort_PrinterName_SN;
}

// An unknown name returns before anything is closed, so a device opened earlier stays open.
bool TUSBPrinterPort::OpenUSBPort(const QString& strUSBPort) {
    if (!IsUsbPortName(strUSBPort)) return false;
    const QString filePath = FilePathOfPort(strUSBPort);
    const qsizetype index = filePath.isEmpty() ? -1 : m_slFileNames.indexOf(filePath);
    if (index < 0) return false;
    return OpenUSBPort(static_cast<std::uint32_t>(index));
}

// A negative number cast to unsigned, such as -1 becoming 4294967295, fails the range check. Past
// that check the current device is closed first, so a failed open leaves none open.
bool TUSBPrinterPort::OpenUSBPort(std::uint32_t nPort) {
    if (nPort >= static_cast<std::uint32_t>(m_slFileNames.size())) return false;
    CloseUSBPort();
    // The library numbers its devices from 1; our lists hold them in the same order.
    const int handle = m_ports.OpenPrinterUSBPort(static_cast<int>(nPort) + 1);
    if (handle < 0) return false;
    m_hCurrentFile = handle;
    return true;
}

// Does nothing when no device is open, so the destructor, CloseOnExit and OpenUSBPort can call it
// without asking. Handle 0 counts as open; only negative values mean none.
void TUSBPrinterPort::CloseUSBPort() {
    if (m_hCurrentFile < 0) return;
    m_ports.CloseUSBPort(m_hCurrentFile);
    m_hCurrentFile = -1;
}

void TUSBPrinterPort::RequireOpenDevice() const {
    if (m_hCurrentFile < 0) throw UsbPortAssertionError();
}

// The time-out applies to each chunk, not to the whole buffer. With 10000 bytes the chunks are
// 4096, 4096 and 1808, with a pause after each. If the second stops after 1000 bytes, the result
// is 5096 and LastError is kErrorTimeout. An empty or null buffer returns 0 and leaves LastError
// as it was.
std::int32_t TUSBPrinterPort::Write(const char* pBuf, std::int32_t nBuf) {
    RequireOpenDevice();
    if (pBuf == nullptr || nBuf <= 0) return 0;
    std::int32_t total = 0;
    for (std::int32_t offset = 0; offset < nBuf; offset += kChunkBytes) {
        const std::int32_t length = std::min(kChunkBytes, nBuf - offset);
        const int written = m_ports.WritePort(m_hCurrentFile, QByteArray(pBuf + offset, length), m_iWaitTime);
        if (written != length) {
            m_ports.CancelIo(m_hCurrentFile);
            // The library reports a time-out with the bytes that went out, a failure with -2.
            if (written >= 0) {
                m_lastError = kErrorTimeout;
                return total + std::min(written, length);
            }
            m_lastError = kErrorInvalidAccess;
            return total;
        }
        m_lastError = kErrorSuccess;
        total += length;
        m_clock.SleepMs(kChunkPauseMs);
    }
    return total;
}

// Bytes that arrived before an error are still counted, so a positive result does not prove
// success; LastError tells. Errors other than a time-out are all reported as kErrorInvalidAccess.
std::int32_t TUSBPrinterPort::Read(char* pBuf, std::int32_t nBuf) {
    RequireOpenDevice();
    if (pBuf == nullptr || nBuf <= 0) return 0;
    const PortRead read = m_ports.ReadPort(m_hCurrentFile, pBuf, nBuf, m_iWaitTime);
    if (read.error == kErrorSuccess) {
        m_lastError = kErrorSuccess;
    } else {
        m_ports.CancelIo(m_hCurrentFile);
        m_lastError = read.error == kErrorTimeout ? kErrorTimeout : kErrorInvalidAccess;
    }
    return std::clamp(read.count, 0, nBuf);
}

void TUSBPrinterPort::OpenOrThrow(std::int32_t nPort) {
    // An index beyond the enumerated list ends here as well, so the lists must have been filled
    // before an index-based transfer.
    if (!OpenUSBPort(static_cast<std::uint32_t>(nPort))) throw UsbPrinterNotFoundError(m_status.LastOpenError());
}

std::int32_t TUSBPrinterPort::WriteData(std::int32_t nPort, const char* pBuf, std::int32_t nBuf) {
    if (nPort < 0) return 0;
    OpenOrThrow(nPort);
    // Created only after the open succeeded. The device is closed at the end even if the caller
    // had one open before, since opening replaced it.
    CloseOnExit close(*this);
    return Write(pBuf, nBuf);
}

// nBuf is the buffer's capacity on entry and the count read on return; a negative index or a
// failed open leaves it unchanged.
void TUSBPrinterPort::ReadData(std::int32_t nPort, char* pBuf, std::int32_t& nBuf) {
    if (nPort < 0) return;
    OpenOrThrow(nPort);
    CloseOnExit close(*this);
    nBuf = Read(pBuf, nBuf);
}

// One buffer serves both directions, so it needs room for the larger of nBuf and nBufMax, and the
// answer overwrites the command.
void TUSBPrinterPort::WriteAndRead(std::int32_t nPort, char* pBuf, std::int32_t nBufMax, std::int32_t& nBuf) {
    if (nPort < 0) return;
    OpenOrThrow(nPort);
    CloseOnExit close(*this);
    Write(pBuf, nBuf);
    nBuf = Read(pBuf, nBufMax);
}

// In "MFG:Quillory;MDL:TX-300;" the key "MDL:" is at 13, the value starts at 17 and the ';' is at
// 23, which gives "TX-300".
QString DeviceIdField(const QString& deviceId, const QString& name) {
    const QString key = name + QLatin1Char(':');
    const qsizetype at = deviceId.indexOf(key, 0, Qt::CaseSensitive);
    if (at < 0) return {};
    const qsizetype start = at + key.size();
    const qsizetype end = deviceId.indexOf(QLatin1Char(';'), start);
    return deviceId.mid(start, end < 0 ? -1 : end - start);
}

bool ListDeviceIdField(const QString& deviceId, const QString& key, QString& value) {
    const qsizetype at = deviceId.indexOf(key, 0, Qt::CaseSensitive);
    if (at < 0) return false;
    // The ';' must itself lie within the window, so the longest value is 49 characters; one of 50
    // comes out empty, yet the result is still true.
    const QString window = deviceId.mid(at + key.size(), kListFieldWindow);
    const qsizetype end = window.indexOf(QLatin1Char(';'));
    value = end < 0 ? QString() : window.left(end);
    return true;
}

QString SerialFromDevicePath(const QString& devicePath) {
    const qsizetype first = devicePath.indexOf(QLatin1Char('#'), kSerialSearchStart);
    if (first < 0) return {};
    const qsizetype next = devicePath.indexOf(QLatin1Char('#'), first + kSerialMinDistance);
    if (next < 0) return {};
    return devicePath.mid(first + 1, next - first - 1);
}

QString UsbPrinterDisplayLine(const QString& portName, const QString& make, const QString& model,
                              const QString& serial) {
    return portName + QStringLiteral(":  ") + make + model + QStringLiteral("   <") + serial + QLatin1Char('>');
}

// The text LPT1, "My ""A"" port",_USB gives three tokens: LPT1, My "A" port, and _USB. A quote is
// special only at the start of a token, and an unclosed one takes the rest of the text.
QStringList SplitLocalPortTokens(const QString& portsText) {
    QStringList tokens;
    const qsizetype size = portsText.size();
    qsizetype at = 0;
    auto skipSeparators = [&] {
        while (at < size && (IsTokenBlank(portsText[at]) || portsText[at] == QLatin1Char(','))) ++at;
    };
    for (skipSeparators(); at < size; skipSeparators()) {
        QString token;
        if (portsText[at] == QLatin1Char('"')) {
            ++at;
            while (at < size) {
                if (portsText[at] == QLatin1Char('"')) {
                    // A doubled quote must be tested before the closing one, or the token would
                    // end at its first half.
                    if (at + 1 < size && portsText[at + 1] == QLatin1Char('"')) {
                        token += QLatin1Char('"');
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                token += portsText[at++];
            }
        } else {
            const qsizetype start = at;
            while (at < size && !IsTokenBlank(portsText[at]) && portsText[at] != QLatin1Char(',')) ++at;
            token = portsText.mid(start, at - start);
        }
        if (!token.isEmpty()) tokens.append(token);
    }
    return tokens;
}

std::int32_t UsbDeviceOf(const AppContext& context, const QString& portName) {
    return context.ports ? FindUSBPrinterIndex(*context.ports, portName) : -1;
}

// Searches from the last device down, so with three devices it tries 2, 1, 0. WriteUSBPrinter
// takes the result as it is and adds the one itself.
std::int32_t FindUSBPrinterIndex(PortLibrary& ports, const QString& PortName) {
    // The number counts every enumerated device, as OpenPrinterUSBPort does: a device whose id
    // has no model (or could not be read) must not shift the number onto another printer.
    // Of two devices with the same port name the last wins.
    for (int i = DeviceCount(ports); i-- > 0;) {
        QString portName;
        QString deviceId;
        if (ports.GetUSBHWID(i, portName, deviceId) && portName == PortName) return i;
    }
    return -1;
}

std::int32_t ListUSBPrinters(PortLibrary& ports, QStringList* Names, QStringList* Files, const QString& Separator) {
    if (Names == nullptr || Files == nullptr) return -1;
    for (const UsbPrinterLine& line : UsbPrinterLines(ports)) {
        Names->append(line.makeAndModel + Separator + line.portName);
        Files->append(line.filePath);
    }
    // Counts lines that were in Names before the call too, since this function only appends.
    return static_cast<std::int32_t>(Names->size());
}

std::int32_t GetLocalPortList(PortLibrary& ports, const QString& PortsText, QStringList* Names, QStringList* Files) {
    if (Names == nullptr || Files == nullptr) return -1;
    Names->clear();
    Files->clear();
    for (const QString& token : SplitLocalPortTokens(PortsText)) {
        // Tokens with a leading underscore are keywords: "_USB" expands in place, others are
        // dropped. A plain port is its own file, which keeps Names and Files the same length.
        if (token.startsWith(QLatin1Char('_'))) {
            if (token == QLatin1String("_USB")) ListUSBPrinters(ports, Names, Files, QStringLiteral(" - "));
            continue;
        }
        Names->append(token);
        Files->append(token);
    }
    return static_cast<std::int32_t>(Files->size());
}

bool WriteUSBPrinter(PortLibrary& ports, const QByteArray& Data, std::int32_t iUSBPrinter) {
    // The largest value is refused because adding one below would overflow.
    if (iUSBPrinter < 0 || iUSBPrinter == std::numeric_limits<std::int32_t>::max()) return false;
    const int handle = ports.OpenPrinterUSBPort(iUSBPrinter + 1);
    if (handle < 0) return false;
    const int written = ports.WritePort(handle, Data, kWriteUsbPrinterTimeoutMs);
    ports.CloseUSBPort(handle);
    return written == Data.size();
}

}  // namespace ps
