#pragma once

// A USB/IP server that behaves until the first bulk IN and then breaks the protocol in one
// chosen way: garbage instead of a reply header, a reply longer than the transfer asked for, a
// dropped connection, or silence (neither the transfer nor its unlink is ever answered); or,
// not a fault, a right reply whose header comes in two parts far apart (SlowReply). It answers the device list, the
// import and the control requests with the emulator's own printer device, so a client gets as far as a real exchange.
// One client at a time, on its own thread; every wait is bounded.

#include "emulator/UsbipPrinterDevice.h"
#include "emulator/VirtualPrinter.h"
#include "protocol/UsbipWire.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>

namespace ps::test {

enum class BulkInFault { Garbage, LongerThanAsked, DropConnection, NeverAnswers, SlowReply };

class FaultyUsbipServer {
public:
    FaultyUsbipServer(emu::VirtualPrinter& printer, BulkInFault fault) : m_device(printer, 1), m_fault(fault) {
        m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(m_listenFd, 4) == 0 &&
            ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~FaultyUsbipServer() {
        m_stop = true;
        m_thread.join();
        ::close(m_listenFd);
    }
    std::uint16_t Port() const { return m_port; }
    // The gap inside a slow reply (real time).
    static constexpr int kSlowReplyGapMs = 300;
    int FaultsSent() const { return m_faults.load(); }

private:
    static constexpr int kStepMs = 20;
    static constexpr int kWaitMs = 5000;

    bool Readable(int fd, int timeoutMs) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, timeoutMs) > 0;
    }
    // Exactly n bytes, or false.
    bool Read(int fd, qsizetype n, QByteArray& into) {
        into.clear();
        while (into.size() < n) {
            if (!Readable(fd, kWaitMs)) return false;
            char buffer[4096];
            const ssize_t got =
                ::recv(fd, buffer, static_cast<std::size_t>(std::min<qsizetype>(n - into.size(), sizeof buffer)), 0);
            if (got <= 0) return false;
            into.append(buffer, got);
        }
        return true;
    }
    void Send(int fd, const QByteArray& bytes) {
        [[maybe_unused]] const ssize_t n =
            ::send(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()), MSG_NOSIGNAL);
    }

    void Serve() {
        while (!m_stop) {
            if (!Readable(m_listenFd, kStepMs)) continue;
            const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            ServeClient(fd);
            ::close(fd);
        }
    }

    void ServeClient(int fd) {
        using namespace usbip;
        QByteArray bytes;
        OpHeader op;
        if (!Read(fd, kOpHeaderSize, bytes) || DecodeOpHeader(bytes, op) != Parse::Complete) return;
        if (op.code == kOpReqDevlist) return Send(fd, EncodeDevlistReply({m_device.Record()}));
        QByteArray rest;
        if (op.code != kOpReqImport || !Read(fd, kBusIdSize, rest)) return;
        const DeviceRecord record = m_device.Record();
        Send(fd, EncodeImportReply(kStatusOk, &record));
        for (;;) {
            UrbHeader h;
            if (!Read(fd, kUrbHeaderSize, bytes) || DecodeUrbHeader(bytes, h) != Parse::Complete) return;
            QByteArray payload;
            if (UrbPayloadSize(h, h.direction) > 0 && !Read(fd, UrbPayloadSize(h, h.direction), payload)) return;
            if (h.command == kCmdUnlink) continue;  // only a silent server gets one, and ignores it
            if (h.ep == 0) {
                const auto result = m_device.Control(DecodeSetup(h.setup), payload);
                const QByteArray data = h.direction == kDirIn ? result.data : QByteArray();
                Send(fd, EncodeUrbHeader(
                             RetSubmitHeader(h.seqnum, result.status, static_cast<std::uint32_t>(data.size()))) +
                             data);
            } else if (h.direction == kDirOut) {
                m_device.BulkOut(payload);
                Send(fd,
                     EncodeUrbHeader(RetSubmitHeader(h.seqnum, kUrbOk, static_cast<std::uint32_t>(payload.size()))));
            } else {
                ++m_faults;
                switch (m_fault) {
                    case BulkInFault::Garbage: return Send(fd, QByteArray(kUrbHeaderSize, '\x5A'));
                    case BulkInFault::LongerThanAsked:
                        return Send(fd, EncodeUrbHeader(RetSubmitHeader(h.seqnum, kUrbOk, h.length + 100)) +
                                            QByteArray(h.length + 100, 'x'));
                    case BulkInFault::DropConnection: return;
                    case BulkInFault::NeverAnswers: break;
                    case BulkInFault::SlowReply: {
                        const std::optional<QByteArray> data = m_device.BulkIn(h.length);
                        const QByteArray reply =
                            EncodeUrbHeader(RetSubmitHeader(h.seqnum, kUrbOk,
                                                            static_cast<std::uint32_t>(data ? data->size() : 0))) +
                            data.value_or(QByteArray());
                        Send(fd, reply.left(10));
                        std::this_thread::sleep_for(std::chrono::milliseconds(kSlowReplyGapMs));
                        Send(fd, reply.mid(10));
                        break;
                    }
                }
            }
        }
    }

    emu::UsbipPrinterDevice m_device;
    BulkInFault m_fault;
    int m_listenFd = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_faults{0};
    std::thread m_thread;
};

}  // namespace ps::test
