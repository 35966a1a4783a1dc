#pragma once

// The maker's port library over the USB printer-class devices of a UsbBus (libusb or the
// emulator). Device numbers are one-based indexes into the last USBPrintRefresh; handles come
// from a table of opened devices and are never reused, so a stale handle fails instead of
// reaching another device. Thread-safe: the worker thread transfers while the user-interface
// thread may refresh or ask for a status byte. With an exchange log, each exchange on an opened
// device is one line: from its first transfer to the device's close or to the next write after
// a read (a write's chunks and a reply's reads belong to one exchange).
//
// A USB printer keeps a reply it could not send: when an exchange gave up waiting for its reply,
// the reply comes to whoever reads next. So the first write after such an exchange on the device
// first takes out what the device holds, and a read that brings a whole value reply for other
// ids than the ones its command asked for (ReplyFrame) drops it and waits on for the answer;
// the exchange log shows either as stale.

#include "base/ExchangeLog.h"
#include "platform/PortLibrary.h"
#include "platform/UsbBus.h"
#include "platform/UsbPortStatus.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace ps {

class Clock;

class UsbPortLibrary final : public PortLibrary, public UsbPortStatus {
public:
    // clock: what the waits for an answer after stale bytes are measured on (nullptr: the system's).
    explicit UsbPortLibrary(UsbBus& bus, Clock* clock = nullptr);

    // Logs the exchanges to log (when it is open), timed on clock, under route ("usb",
    // "usbip"). Set before the first transfer.
    void SetExchangeLog(ExchangeLog* log, Clock* clock, const QString& route);

    int USBPrintRefresh() override;
    QString GetUSBPrintFileName(int index) override;
    bool GetUSBHWID(int index, QString& portName, QString& deviceId) override;
    int OpenPrinterUSBPort(int deviceNumber) override;
    int WritePort(int handle, const QByteArray& data, int timeoutMs) override;
    PortRead ReadPort(int handle, char* buffer, int wanted, int timeoutMs) override;
    bool CancelIo(int handle) override;
    void CloseUSBPort(int handle) override;

    std::optional<std::uint8_t> PortStatusOfDevice(const QString& devicePath) override;
    QString LastOpenError() const override;

private:
    // The exchange under way on an opened device.
    struct Exchange {
        ExchangeRecord record;
        bool started = false;
        bool replied = false;  // a read came: the next write starts a new exchange
        bool failed = false;
        bool timedOut = false;
        std::int64_t startMs = 0;
    };
    enum class Transfer { Write, Read };
    // The command and reply of the exchange on an opened device, to tell stale bytes.
    struct Talk {
        QString portName;
        QByteArray command;
        QByteArray reply;
        bool replied = false;
    };

    std::shared_ptr<UsbDevice> DeviceOf(int handle);
    bool Logging() const { return m_log && m_log->IsOpen(); }
    std::int64_t Now() const;
    void Note(int handle, Transfer kind, std::int64_t startMs, QByteArrayView bytes, UsbStatus status);
    // The record of a finished exchange (its time: up to the end of its last transfer); false
    // when nothing moved and nothing failed.
    bool Finish(Exchange& exchange, ExchangeRecord& record) const;
    // Notes a write's bytes; true when the device's last exchange gave up (the caller drains).
    bool StartsAfterGivingUp(int handle, const QByteArray& data);
    // Drops whole value replies for other ids from the start of a read's bytes; the count left.
    int DropStale(int handle, char* buffer, int count);
    void NoteRead(int handle, QByteArrayView bytes, UsbStatus status);
    void LogStale(int handle, const QByteArray& stale);

    UsbBus& m_bus;
    mutable std::mutex m_mutex;
    std::vector<UsbDeviceInfo> m_devices;
    std::map<int, std::shared_ptr<UsbDevice>> m_open;
    int m_nextHandle = 1;
    QString m_lastOpenError;

    ExchangeLog* m_log = nullptr;
    Clock* m_clock = nullptr;
    QString m_route;
    std::map<int, Exchange> m_exchanges;

    std::unique_ptr<Clock> m_systemClock;
    Clock& m_waitClock;
    std::map<int, Talk> m_talks;
    std::set<QString> m_gaveUp;  // devices whose last exchange ended before its reply came
};

}  // namespace ps
