#pragma once

// The printers as USB devices on the network: a USB/IP server (what `usbipd` is on a Linux
// machine). Any number of clients may ask for the device list at once; each device is imported
// by one client at a time (a second import is refused as busy until the first connection
// ends). After an import the connection carries URBs: control requests, bulk OUT into the
// printer and bulk IN out of it; a bulk IN waits on the server until the printer has a reply
// or the client unlinks it. A client that breaks the protocol (wrong version, unknown command,
// wrong device id, oversized transfer) loses its own connection only; memory per connection is
// bounded. POSIX sockets and poll(); Run() serves until Stop(), safe from another thread or
// (through WakeFd) a signal handler.

#include "emulator/UsbipPrinterDevice.h"

#include "emulator/ServerSocket.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace ps::emu {

class VirtualPrinter;

class UsbipServer final : public PollServer {
public:
    static constexpr int kMaxClients = 16;
    static constexpr qsizetype kReceiveChunk = 64 * 1024;
    static constexpr qsizetype kMaxSendBuffer = 1024 * 1024;
    // While a bulk IN waits for a reply that is due later, the printer is looked at at least
    // this often (its clock may be a fake one that another thread moves).
    static constexpr int kPendingPollMs = 5;

    // Exports the printers in this order, on ports 1, 2, ... of bus 1.
    explicit UsbipServer(const std::vector<VirtualPrinter*>& printers);
    ~UsbipServer() override;

    void Run() override;

    int AcceptedCount() const { return m_accepted.load(); }
    int ImportCount() const { return m_imports.load(); }
    int UnlinkCount() const { return m_unlinks.load(); }
    // Connections ended because the client broke the protocol.
    int ProtocolErrorCount() const { return m_protocolErrors.load(); }

private:
    struct Client;
    struct Exported {
        std::unique_ptr<UsbipPrinterDevice> device;
        Client* importer = nullptr;
    };

    void Receive(Client& c);
    void Process(Client& c);
    bool ProcessManagement(Client& c);
    bool ProcessUrb(Client& c);
    void ServeBulkIn(Client& c);
    void Drop(Client& c, bool protocolError);
    void Release(Client& c);
    int PollTimeoutMs(const std::vector<std::unique_ptr<Client>>& clients) const;

    std::vector<Exported> m_devices;
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_imports{0};
    std::atomic<int> m_unlinks{0};
    std::atomic<int> m_protocolErrors{0};
};

}  // namespace ps::emu
