#pragma once

// A UsbBus whose devices are plain data: any port name, device path and device id (also ids no
// real printer sends), scripted write outcomes and read replies, and a record of every write
// with the clock time it happened at.

#include "platform/Clock.h"
#include "platform/UsbBus.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace ps::test {

struct FakeUsbEntry {
    UsbDeviceInfo info;
    std::optional<std::uint8_t> status = 0x18;
    QString openError;  // not empty: Open fails with this message
};

struct FakeUsbWrite {
    QByteArray bytes;
    std::int64_t atMs = 0;
    int device = 0;
};

class FakeUsbBus final : public UsbBus {
public:
    explicit FakeUsbBus(const Clock& clock) : m_clock(clock) {}

    std::vector<FakeUsbEntry> devices;
    // Outcomes of the next writes, in order ({-1, Ok} takes everything); none left: all taken.
    std::deque<UsbTransfer> writeOutcomes;
    // Replies of the next reads; none left: the read times out.
    std::deque<UsbTransfer> readOutcomes;
    std::deque<QByteArray> readReplies;
    // Reads after the replies ran out that complete at once with no bytes (zero-length packets)
    // before reads time out again; reads counts every read call.
    int zeroLengthReads = 0;
    int reads = 0;

    std::vector<FakeUsbWrite> writes;
    int opens = 0;
    int statusRequests = 0;

    std::vector<UsbDeviceInfo> Refresh() override {
        std::vector<UsbDeviceInfo> infos;
        for (const FakeUsbEntry& entry : devices) infos.push_back(entry.info);
        return infos;
    }

    std::unique_ptr<UsbDevice> Open(int index, QString* error) override {
        if (index < 0 || index >= static_cast<int>(devices.size())) return nullptr;
        if (!devices[static_cast<std::size_t>(index)].openError.isEmpty()) {
            if (error) *error = devices[static_cast<std::size_t>(index)].openError;
            return nullptr;
        }
        ++opens;
        return std::make_unique<Device>(*this, index);
    }

    std::optional<std::uint8_t> PortStatus(int index) override {
        ++statusRequests;
        if (index < 0 || index >= static_cast<int>(devices.size())) return std::nullopt;
        return devices[static_cast<std::size_t>(index)].status;
    }

private:
    class Device final : public UsbDevice {
    public:
        Device(FakeUsbBus& bus, int index) : m_bus(bus), m_index(index) {}
        UsbTransfer Write(QByteArrayView data, int /*timeoutMs*/) override {
            UsbTransfer outcome{data.size(), UsbStatus::Ok};
            if (!m_bus.writeOutcomes.empty()) {
                outcome = m_bus.writeOutcomes.front();
                m_bus.writeOutcomes.pop_front();
                outcome.count = outcome.count < 0 ? data.size() : std::min<qint64>(outcome.count, data.size());
            }
            m_bus.writes.push_back({data.first(outcome.count).toByteArray(), m_bus.m_clock.NowMs(), m_index});
            return outcome;
        }
        UsbTransfer Read(char* buffer, qint64 maxBytes, int /*timeoutMs*/) override {
            ++m_bus.reads;
            if (!m_bus.readOutcomes.empty()) {
                const UsbTransfer outcome = m_bus.readOutcomes.front();
                m_bus.readOutcomes.pop_front();
                return outcome;
            }
            if (m_bus.readReplies.empty() && m_bus.zeroLengthReads > 0) {
                --m_bus.zeroLengthReads;
                return {0, UsbStatus::Ok};
            }
            if (m_bus.readReplies.empty()) return {0, UsbStatus::TimedOut};
            const QByteArray reply = m_bus.readReplies.front();
            m_bus.readReplies.pop_front();
            const qint64 count = std::min<qint64>(reply.size(), maxBytes);
            std::memcpy(buffer, reply.constData(), static_cast<std::size_t>(count));
            return {count, UsbStatus::Ok};
        }
        bool CancelIo() override { return true; }

    private:
        FakeUsbBus& m_bus;
        int m_index;
    };

    const Clock& m_clock;
};

inline FakeUsbEntry FakeUsbPrinter(const QString& portName, const QString& devicePath, const QByteArray& deviceId) {
    FakeUsbEntry entry;
    entry.info = {portName, devicePath, deviceId};
    return entry;
}

}  // namespace ps::test
