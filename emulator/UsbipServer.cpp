/*
 * Exports the printers over USB/IP from a single poll() loop. A connection starts in the
 * Management phase, where it either gets the device list and closes, or imports one device and
 * moves on to the Urb phase. In each pass Run() receives input, lets Process() turn whole messages
 * into replies in out, lets ServeBulkIn() answer waiting reads, and then sends. A client and its
 * device point at each other during an import, and Release() must undo both pointers before the
 * client is freed. Errors only mark a client done; Run() erases it after the pass.
 */
#include "emulator/UsbipServer.h"

#include "emulator/ServerSocket.h"

#include "emulator/VirtualPrinter.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>

namespace ps::emu {

using namespace usbip;

struct UsbipServer::Client {
    enum class Phase { Management, Urb, Closing };
    // A bulk IN request that has had no reply yet; length caps the data it can take.
    struct PendingIn {
        std::uint32_t seqnum = 0;
        std::uint32_t length = 0;
    };
    int fd = -1;
    Phase phase = Phase::Management;
    QByteArray in;
    QByteArray out;
    // Set together with the device's importer. ProcessUrb() dereferences it unchecked, so it must
    // stay set for the whole Urb phase.
    Exported* imported = nullptr;
    std::deque<PendingIn> pendingIn;
    bool done = false;
};

namespace {

// Input beyond this without a whole message is a client that breaks the protocol.
constexpr qsizetype kMaxInput = kUrbHeaderSize + kMaxTransferBytes;

void AppendReply(QByteArray& out, const UrbHeader& header, QByteArrayView data = {}) {
    out.append(EncodeUrbHeader(header));
    out.append(data);
}

}  // namespace

UsbipServer::UsbipServer(const std::vector<VirtualPrinter*>& printers) {
    std::uint32_t port = 1;
    for (VirtualPrinter* printer : printers) {
        // Null entries are skipped and use up no port: printers A, null, B become 1-1 and 1-2.
        if (printer) m_devices.push_back({std::make_unique<UsbipPrinterDevice>(*printer, port++), nullptr});
    }
}

UsbipServer::~UsbipServer() {
    Stop();
}  // before the members Run() uses go

void UsbipServer::Release(Client& c) {
    // The check keeps a client from clearing another client's hold on the device. A second call
    // finds imported null and changes nothing.
    if (c.imported && c.imported->importer == &c) c.imported->importer = nullptr;
    c.imported = nullptr;
    c.pendingIn.clear();
}

// Marks the client instead of erasing it, because callers still hold a reference to it. Later
// calls do nothing, so one client adds at most one protocol error.
void UsbipServer::Drop(Client& c, bool protocolError) {
    if (c.done) return;
    c.done = true;
    if (protocolError) ++m_protocolErrors;
    Release(c);
}

void UsbipServer::Receive(Client& c) {
    if (c.in.size() >= kMaxInput) return Drop(c, true);
    QByteArray chunk(kReceiveChunk, Qt::Uninitialized);
    const ssize_t n = ::recv(c.fd, chunk.data(), static_cast<std::size_t>(chunk.size()), MSG_DONTWAIT);
    if (n > 0) {
        c.in.append(chunk.constData(), static_cast<qsizetype>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        Drop(c, false);
    }
}

// Returns true only when Process() should go on with the bytes that remain. Input is left whole on
// NeedMore, so decoding starts again from the first byte when more arrives.
bool UsbipServer::ProcessManagement(Client& c) {
    OpHeader header;
    const Parse p = DecodeOpHeader(c.in, header);
    if (p == Parse::NeedMore) return false;
    if (p == Parse::Malformed) {
        Drop(c, true);
        return false;
    }
    if (header.code == kOpReqDevlist) {
        std::vector<DeviceRecord> records;
        for (const Exported& e : m_devices) records.push_back(e.device->Record());
        c.out.append(EncodeDevlistReply(records));
        c.in.clear();
        c.phase = Client::Phase::Closing;  // a device-list connection ends after the reply
        return false;
    }
    if (header.code != kOpReqImport) {
        Drop(c, true);
        return false;
    }
    QByteArray busId;
    const Parse request = DecodeImportRequest(c.in, busId);
    if (request == Parse::NeedMore) return false;
    if (request == Parse::Malformed) {
        Drop(c, true);
        return false;
    }
    // Only the request itself is removed: a host may have sent its first URBs right behind it, and
    // returning true below lets Process() read them.
    c.in.remove(0, kImportRequestSize);
    const auto wanted =
        std::find_if(m_devices.begin(), m_devices.end(), [&](const Exported& e) { return e.device->BusId() == busId; });
    if (wanted == m_devices.end() || wanted->importer) {
        c.out.append(EncodeImportReply(wanted == m_devices.end() ? kStatusNoSuchBusId : kStatusBusy, nullptr));
        c.phase = Client::Phase::Closing;
        return false;
    }
    // A device that is still there keeps its connection and queued replies across imports; only
    // one the printer dropped gets a new connection.
    if (wanted->device->Gone()) wanted->device->Replug();
    wanted->importer = &c;
    c.imported = &*wanted;
    const DeviceRecord record = wanted->device->Record();
    c.out.append(EncodeImportReply(kStatusOk, &record));
    c.phase = Client::Phase::Urb;
    ++m_imports;
    return true;
}

bool UsbipServer::ProcessUrb(Client& c) {
    UsbipPrinterDevice& device = *c.imported->device;
    UrbHeader h;
    const Parse p = DecodeUrbHeader(c.in, h);
    if (p == Parse::NeedMore) return false;
    // A message the server never takes, or one for another device, ends the connection (as the
    // Linux server does).
    if (p == Parse::Malformed || (h.command != kCmdSubmit && h.command != kCmdUnlink) ||
        h.devid != device.Record().DevId()) {
        Drop(c, true);
        return false;
    }
    const qsizetype payload = UrbPayloadSize(h, h.direction);
    // Nothing is consumed until the payload is complete; the header is decoded again on the next
    // try.
    if (c.in.size() < kUrbHeaderSize + payload) return false;
    const QByteArray data = c.in.mid(kUrbHeaderSize, payload);
    c.in.remove(0, kUrbHeaderSize + payload);

    if (h.command == kCmdUnlink) {
        ++m_unlinks;
        // In an unlink, flagsOrStatus holds the seqnum of the request to cancel. If read 7 is
        // waiting and unlink 9 names it, 7 is erased without a reply of its own and 9 is answered
        // with kUrbUnlinked. If 7 has been answered already, 9 gets kUrbOk.
        const auto pending = std::find_if(c.pendingIn.begin(), c.pendingIn.end(),
                                          [&](const Client::PendingIn& u) { return u.seqnum == h.flagsOrStatus; });
        const bool cancelled = pending != c.pendingIn.end();
        if (cancelled) c.pendingIn.erase(pending);
        AppendReply(c.out, RetUnlinkHeader(h.seqnum, cancelled ? kUrbUnlinked : kUrbOk));
        return true;
    }
    if (h.ep == 0) {
        const UsbipPrinterDevice::ControlResult result = device.Control(DecodeSetup(h.setup), data);
        if (h.direction == kDirIn) {
            const QByteArray answer = result.data.left(h.length);
            AppendReply(c.out, RetSubmitHeader(h.seqnum, result.status, static_cast<std::uint32_t>(answer.size())),
                        answer);
        } else {
            // An OUT reply carries no data, only the count of bytes taken, which is 0 after a
            // stall.
            AppendReply(c.out, RetSubmitHeader(h.seqnum, result.status,
                                               result.status == kUrbOk ? static_cast<std::uint32_t>(payload) : 0));
        }
    } else if (h.ep == UsbipPrinterDevice::kBulkOutEndpoint && h.direction == kDirOut) {
        device.BulkOut(data);
        AppendReply(c.out, RetSubmitHeader(h.seqnum, kUrbOk, static_cast<std::uint32_t>(payload)));
    } else if (h.ep == UsbipPrinterDevice::kBulkInEndpoint && h.direction == kDirIn) {
        // No reply yet: the read waits in order until ServeBulkIn() has data, which may be later
        // in this same pass.
        c.pendingIn.push_back({h.seqnum, h.length});
    } else {
        AppendReply(c.out, RetSubmitHeader(h.seqnum, kUrbStall, 0));
    }
    return true;
}

void UsbipServer::Process(Client& c) {
    // Stops while out is full, so a host that does not read its replies cannot make it grow
    // without limit; the remaining messages stay in the input buffer.
    for (bool more = true; more && !c.done && c.out.size() < kMaxSendBuffer;) {
        switch (c.phase) {
            case Client::Phase::Management: more = ProcessManagement(c); break;
            case Client::Phase::Urb: more = ProcessUrb(c); break;
            case Client::Phase::Closing:
                c.in.clear();  // nothing more is taken from a connection that is ending
                more = false;
                break;
        }
    }
}

void UsbipServer::ServeBulkIn(Client& c) {
    if (c.done || !c.imported) return;
    UsbipPrinterDevice& device = *c.imported->device;
    while (!c.pendingIn.empty() && c.out.size() < kMaxSendBuffer) {
        const std::optional<QByteArray> data = device.BulkIn(c.pendingIn.front().length);
        if (!data) break;
        AppendReply(c.out,
                    RetSubmitHeader(c.pendingIn.front().seqnum, kUrbOk, static_cast<std::uint32_t>(data->size())),
                    *data);
        c.pendingIn.pop_front();
    }
    // The printer dropped its connection: the device is gone, and so is its importer's link.
    if (device.Gone()) {
        // Replies already in out are still sent: Run() drops a Closing client only once out is
        // empty.
        c.phase = Client::Phase::Closing;
        Release(c);
    }
}

int UsbipServer::PollTimeoutMs(const std::vector<std::unique_ptr<Client>>& clients) const {
    // A waiting bulk IN is served when the printer's next reply is due; a reply comes only
    // after input, which wakes the poll anyway.
    int timeoutMs = 1000;
    for (const auto& c : clients) {
        if (c->pendingIn.empty() || !c->imported) continue;
        const UsbipPrinterDevice& device = *c->imported->device;
        const auto next = device.NextReadyAt();
        if (!next) continue;
        // A reply already due gives 0, so poll() returns at once. The clamp comes before the cast,
        // so a distant time cannot overflow the int.
        const std::int64_t wait = *next - device.Printer().GetClock().NowMs();
        timeoutMs = std::min(timeoutMs, static_cast<int>(std::clamp<std::int64_t>(wait, 0, kPendingPollMs)));
    }
    return timeoutMs;
}

void UsbipServer::Run() {
    if (m_listenFd < 0) return;
    std::vector<std::unique_ptr<Client>> clients;
    while (!m_stopping) {
        std::vector<pollfd> fds;
        fds.push_back({m_wakeRead, POLLIN, 0});
        fds.push_back({m_listenFd, POLLIN, 0});
        for (const auto& c : clients) {
            short events = c->phase == Client::Phase::Closing ? 0 : POLLIN;
            if (!c->out.isEmpty()) events |= POLLOUT;
            fds.push_back({c->fd, events, 0});
        }
        const int ready = ::poll(fds.data(), fds.size(), PollTimeoutMs(clients));
        if (ready < 0 && errno != EINTR) break;
        if (fds[0].revents & POLLIN) TakeWakeUp();
        if (m_stopping) break;

        if (fds[1].revents & POLLIN) {
            for (int fd = AcceptClient(static_cast<int>(clients.size()), kMaxClients); fd >= 0;
                 fd = AcceptClient(static_cast<int>(clients.size()), kMaxClients)) {
                auto client = std::make_unique<Client>();
                client->fd = fd;
                clients.push_back(std::move(client));
                ++m_accepted;
            }
        }

        for (std::size_t i = 0; i < clients.size(); ++i) {
            Client& c = *clients[i];
            const short revents = i + 2 < fds.size() && fds[i + 2].fd == c.fd ? fds[i + 2].revents : 0;
            if (revents & (POLLIN | POLLHUP | POLLERR)) Receive(c);
            // Runs without new input too, since an earlier pass may have stopped at a full out
            // with whole messages left.
            Process(c);
            ServeBulkIn(c);
            if (!c.done && !SendSome(c.fd, c.out)) Drop(c, false);
            if (c.phase == Client::Phase::Closing && c.out.isEmpty()) Drop(c, false);
            if (revents & POLLNVAL) Drop(c, false);
        }

        for (auto it = clients.begin(); it != clients.end();) {
            if ((*it)->done) {
                Release(**it);
                ::shutdown((*it)->fd, SHUT_RDWR);
                ::close((*it)->fd);
                it = clients.erase(it);
            } else {
                ++it;
            }
        }
    }
    // The clients end with Run() but m_devices does not: without Release() an importer would point
    // at a freed client and its device would stay busy.
    for (auto& c : clients) {
        Release(*c);
        ::close(c->fd);
    }
}

}  // namespace ps::emu
