// The emulator's USB/IP server, spoken to byte by byte: device lists to several clients, one
// importer at a time, descriptors and printer-class requests, bulk transfers into and out of
// the printer, unlinks, and clients that break the protocol.

#include "emulator/UsbipServer.h"

#include "emulator/EmulatorTestSupport.h"
#include "emulator/TcpTestClient.h"
#include "protocol/UsbipWire.h"

namespace ps::emu::test {
namespace {

using namespace usbip;

// The test client reads in chunks: what it read beyond a message waits here for the next.
class Stream {
public:
    explicit Stream(std::uint16_t port) : client(port) {}
    bool Send(const QByteArray& bytes) { return client.Send(bytes); }
    // Only the shortfall is fetched, and whatever the client returns beyond n stays buffered for
    // the next call. When fewer than n bytes arrive the result is simply shorter, which DeviceList
    // counts on when it asks for 65536 bytes of a reply whose length it does not know.
    QByteArray Read(qsizetype n) {
        if (buffered.size() < n) buffered += client.Read(n - buffered.size());
        const QByteArray taken = buffered.left(n);
        buffered.remove(0, taken.size());
        return taken;
    }
    // This asks the connection only; bytes still waiting in buffered are not considered.
    bool PeerClosed() { return client.PeerClosed(); }

    Client client;
    QByteArray buffered;
};

class UsbipServerTest : public testing::Test {
protected:
    void SetUp() override {
        // The serials differ so that a test can tell from the answer which of the two printers was
        // reached.
        for (const char* serial : {"QY20240001", "QY20240002"}) {
            PrinterProfile profile = TestProfile();
            profile.serial = QLatin1String(serial);
            printers.push_back(std::make_unique<VirtualPrinter>(profile, clock));
        }
        // The server gets plain pointers; the fixture keeps ownership, so the printers have to
        // outlive it.
        server = std::make_unique<UsbipServer>(std::vector<VirtualPrinter*>{printers[0].get(), printers[1].get()});
        QString error;
        // Port 0 lets the system pick a free port, which the tests then ask for with Port(). A
        // failed Listen ends SetUp before Start, and the test body is not run.
        ASSERT_TRUE(server->Listen(QStringLiteral("127.0.0.1"), 0, &error)) << qPrintable(error);
        server->Start();
    }
    // Stopping here ends the server's work while the printers it points to still exist.
    void TearDown() override { server->Stop(); }

    // Each call opens a connection of its own, so it also serves as a check that the server still
    // takes new clients.
    std::vector<DeviceRecord> DeviceList() {
        Stream client(server->Port());
        EXPECT_TRUE(client.Send(EncodeDevlistRequest()));
        std::vector<DeviceRecord> devices;
        EXPECT_EQ(DecodeDevlistReply(client.Read(1 << 16), devices), Parse::Complete);
        EXPECT_TRUE(client.PeerClosed());  // a device-list connection ends after the reply
        return devices;
    }

    // Imports busId on client; the device record, or nullopt with the refusal's status.
    std::optional<DeviceRecord> Import(Stream& client, const char* busId, std::uint32_t* status = nullptr) {
        // Only the header is read at first, because a refusal ends there and waiting for a device
        // record would wait for bytes that never come. A decoder that answers NeedMore has seen an
        // accepted import, and only then is the record fetched.
        EXPECT_TRUE(client.Send(EncodeImportRequest(busId)));
        QByteArray reply = client.Read(kOpHeaderSize);
        // The starting value 99 is no success, so a decoder that left the status untouched could
        // not pass for an accepted import.
        std::uint32_t s = 99;
        DeviceRecord device;
        if (DecodeImportReply(reply, s, device) == Parse::NeedMore) reply += client.Read(kDeviceRecordSize);
        EXPECT_EQ(DecodeImportReply(reply, s, device), Parse::Complete);
        if (status) *status = s;
        if (s != kStatusOk) return std::nullopt;
        return device;
    }

    // One URB and its reply: the header, and the IN data.
    std::pair<UrbHeader, QByteArray> Exchange(Stream& client, const UrbHeader& request, const QByteArray& out = {}) {
        // Header and OUT data go out in one send, then the call waits for the reply. A request
        // that the server holds back must therefore be sent with Send instead, as the unlink test
        // does.
        EXPECT_TRUE(client.Send(EncodeUrbHeader(request) + out));
        return ReadReply(client, request.direction);
    }
    // The direction comes from the request because a reply header leaves that field zero. Without
    // it there would be no telling whether the reply's length counts data that follows or data the
    // server took in.
    std::pair<UrbHeader, QByteArray> ReadReply(Stream& client, std::uint32_t direction) {
        UrbHeader reply;
        EXPECT_EQ(DecodeUrbHeader(client.Read(kUrbHeaderSize), reply), Parse::Complete);
        const qsizetype size = UrbPayloadSize(reply, direction);
        return {reply, size > 0 ? client.Read(size) : QByteArray()};
    }

    // Members are destroyed in reverse order: the server first, then the printers it points to,
    // then the clock they were built with. Reordering these lines would break that.
    SystemClock clock;
    std::vector<std::unique_ptr<VirtualPrinter>> printers;
    std::unique_ptr<UsbipServer> server;
};

TEST_F(UsbipServerTest, ListsEveryPrinterAsAPrinterClassDevice) {
    Stream waiting(server->Port());  // a client that sends nothing does not hold up the others
    for (int round = 0; round < 3; ++round) {
        const std::vector<DeviceRecord> devices = DeviceList();
        ASSERT_EQ(devices.size(), 2u);
        EXPECT_EQ(devices[0].busId, "1-1");
        EXPECT_EQ(devices[1].busId, "1-2");
        // Every URB names its target by this id, so two printers sharing one could not be told
        // apart.
        EXPECT_NE(devices[0].DevId(), devices[1].DevId());
        for (const DeviceRecord& d : devices) {
            EXPECT_EQ(d.vendorId, UsbipPrinterDevice::kVendorId);
            EXPECT_EQ(d.productId, UsbipPrinterDevice::kProductId);
            ASSERT_EQ(d.interfaces.size(), 1u);
            // Class 7, subclass 1, protocol 2 is a printer with a bidirectional interface.
            EXPECT_EQ(d.interfaces[0], (InterfaceRecord{7, 1, 2}));
        }
    }
}

TEST_F(UsbipServerTest, ImportedPrinterAnswersDescriptorsAndClassRequests) {
    Stream client(server->Port());
    // The second printer is chosen so that a server that always answered for the first would be
    // caught by the serial and device id below.
    const auto device = Import(client, "1-2");
    ASSERT_TRUE(device.has_value());
    const std::uint32_t devid = device->DevId();

    // The setup packet is a standard GET_DESCRIPTOR for the device descriptor, type 1 in the high
    // byte of 0x0100, asking for all 18 bytes.
    const auto [d, deviceDescriptor] =
        Exchange(client, SubmitHeader(1, devid, kDirIn, 0, 18, SetupPacket{0x80, 6, 0x0100, 0, 18}));
    EXPECT_EQ(d.seqnum, 1u);
    EXPECT_EQ(d.Status(), kUrbOk);
    ASSERT_EQ(deviceDescriptor.size(), 18);
    // Bytes 8 to 11 hold vendor and product id, little-endian inside the descriptor: 2B 1A is
    // 0x1A2B.
    EXPECT_EQ(deviceDescriptor.mid(8, 4), Hex("2B 1A 4D 3C"));

    const auto [s, serial] =
        Exchange(client, SubmitHeader(2, devid, kDirIn, 0, 255, SetupPacket{0x80, 6, 0x0303, 0x0409, 255}));
    // The length 0x16 is 22: two bytes of head and ten characters of two bytes each. The raw view
    // of the literal matches the wire on a little-endian machine.
    EXPECT_EQ(serial, Hex("16 03") + QByteArray::fromRawData(reinterpret_cast<const char*>(u"QY20240002"), 20));

    // 0xA1 with request 0 is the printer class's GET_DEVICE_ID. Up to 1023 bytes are asked for,
    // and the reply's length must state what was really sent.
    const auto [i, id] = Exchange(client, SubmitHeader(3, devid, kDirIn, 0, 1023, SetupPacket{0xA1, 0, 0, 0, 1023}));
    EXPECT_EQ(id, printers[1]->DeviceId());
    EXPECT_EQ(i.length, static_cast<std::uint32_t>(id.size()));

    // Request 1 is GET_PORT_STATUS, whose answer is a single byte.
    const auto [p, status] = Exchange(client, SubmitHeader(4, devid, kDirIn, 0, 1, SetupPacket{0xA1, 1, 0, 0, 1}));
    EXPECT_EQ(status, QByteArray(1, static_cast<char>(printers[1]->StatusByte())));

    // A device id asked with a short wLength is cut to it.
    const auto [c, cut] = Exchange(client, SubmitHeader(5, devid, kDirIn, 0, 10, SetupPacket{0xA1, 0, 0, 0, 10}));
    EXPECT_EQ(cut, printers[1]->DeviceId().left(10));

    // An unsupported vendor request stalls: the client gets an ordinary reply with an error status
    // and no data, not a closed connection.
    const auto [u, none] = Exchange(client, SubmitHeader(6, devid, kDirIn, 0, 4, SetupPacket{0xC0, 0x55, 0, 0, 4}));
    EXPECT_EQ(u.Status(), kUrbStall);
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(UsbipServerTest, BulkTransfersCarryAnExchangeWithThePrinter) {
    Stream client(server->Port());
    const auto device = Import(client, "1-1");
    ASSERT_TRUE(device.has_value());
    const QByteArray query = Hex("1B 1D 1E 05 03 02 30 31 1B 1D 1F");
    // Endpoint 1 takes data to the printer and endpoint 2 brings it back. The reply to an OUT
    // transfer reports how many bytes were accepted, though none follow it.
    const auto [w, nothing] =
        Exchange(client, SubmitHeader(1, device->DevId(), kDirOut, 1, static_cast<std::uint32_t>(query.size())), query);
    EXPECT_EQ(w.Status(), kUrbOk);
    EXPECT_EQ(w.length, static_cast<std::uint32_t>(query.size()));
    const auto [r, reply] = Exchange(client, SubmitHeader(2, device->DevId(), kDirIn, 2, 512));
    EXPECT_EQ(r.seqnum, 2u);
    const auto entries = ReadPageReply(reply);
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(DecodeItemValue(entries->at(0x31).value), 660);
    EXPECT_EQ(printers[1]->Frames().size(), 0u);  // the other printer heard nothing
}

TEST_F(UsbipServerTest, OneImporterAtATime) {
    std::uint32_t status = 0;
    {
        // The inner block keeps the first connection open while the others try, and its end closes
        // them all.
        Stream first(server->Port());
        ASSERT_TRUE(Import(first, "1-1").has_value());
        Stream second(server->Port());
        EXPECT_FALSE(Import(second, "1-1", &status).has_value());
        EXPECT_EQ(status, kStatusBusy);
        EXPECT_TRUE(second.PeerClosed());
        Stream other(server->Port());
        EXPECT_TRUE(Import(other, "1-2").has_value());  // the other printer is free
        Stream unknown(server->Port());
        EXPECT_FALSE(Import(unknown, "3-7", &status).has_value());
        // An unknown bus id has a status different from that of a busy device, so a client can
        // tell whether trying again makes sense.
        EXPECT_EQ(status, kStatusNoSuchBusId);
    }
    // Once the first importer has gone the device is free again.
    bool imported = false;
    // The server notices a closed connection in its own time, so the import is tried up to 100
    // times, 10 ms apart. Each try needs a fresh connection because a refused one is closed.
    for (int i = 0; i < 100 && !imported; ++i) {
        Stream again(server->Port());
        imported = Import(again, "1-1", &status).has_value();
        if (!imported) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(imported);
}

TEST_F(UsbipServerTest, UnlinkCancelsAPendingBulkIn) {
    Stream client(server->Port());
    const auto device = Import(client, "1-1");
    ASSERT_TRUE(device.has_value());
    // Nothing to read: the server holds the URB.
    ASSERT_TRUE(client.Send(EncodeUrbHeader(SubmitHeader(1, device->DevId(), kDirIn, 2, 512))));
    // The unlink has sequence number 2 and names URB 1 as its target. Its reply being the first
    // thing to arrive shows that URB 1 had not answered before.
    const auto [u, none] = Exchange(client, UnlinkHeader(2, device->DevId(), 1));
    EXPECT_EQ(u.command, kRetUnlink);
    EXPECT_EQ(u.seqnum, 2u);
    EXPECT_EQ(u.Status(), kUrbUnlinked);
    // An unlink of a URB that is done already says 0.
    const auto [again, nothing] = Exchange(client, UnlinkHeader(3, device->DevId(), 1));
    EXPECT_EQ(again.Status(), kUrbOk);
    // The cancelled URB never answers: the next reply belongs to the next request.
    const QByteArray query = Hex("1B 1D 1E 12 09 1B 1D 1F");
    // The result is dropped, but the call is needed to take this transfer's reply off the stream;
    // otherwise the next read would find it instead of the reply to URB 5.
    Exchange(client, SubmitHeader(4, device->DevId(), kDirOut, 1, static_cast<std::uint32_t>(query.size())), query);
    const auto [r, reply] = Exchange(client, SubmitHeader(5, device->DevId(), kDirIn, 2, 512));
    EXPECT_EQ(r.seqnum, 5u);
    EXPECT_TRUE(reply.startsWith(Hex("1B 1D 1E 12 09")));
    // The count includes the second unlink, which found nothing left to cancel.
    EXPECT_EQ(server->UnlinkCount(), 2);
}

// One way of breaking the protocol. The bytes come from a function since the device id is known
// only once the import has succeeded; lambdas without captures convert to this plain pointer.
// Without an import the function gets 0.
struct Breaker {
    const char* name;
    bool importFirst;
    QByteArray (*bytes)(std::uint32_t devid);
};

class UsbipServerBreakers : public UsbipServerTest, public testing::WithParamInterface<Breaker> {};

TEST_P(UsbipServerBreakers, LoseOnlyTheirOwnConnection) {
    {
        Stream breaker(server->Port());
        std::uint32_t devid = 0;
        if (GetParam().importFirst) {
            const auto device = Import(breaker, "1-1");
            ASSERT_TRUE(device.has_value());
            devid = device->DevId();
        }
        ASSERT_TRUE(breaker.Send(GetParam().bytes(devid)));
        EXPECT_TRUE(breaker.PeerClosed());
    }
    // Exactly one error is expected, counted before the well-behaved clients below connect.
    EXPECT_EQ(server->ProtocolErrorCount(), 1);
    EXPECT_EQ(DeviceList().size(), 2u);
    Stream next(server->Port());
    bool imported = false;
    // The device may stay taken for a moment after the breaker has gone, so the import is repeated
    // for about a second at most.
    for (int i = 0; i < 100 && !imported; ++i) {
        Stream again(server->Port());
        imported = Import(again, "1-1").has_value();
        if (!imported) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(imported);
}

// The first three cases fail before an import, the other four after one. The garbage URB is 48
// bytes long, a whole header, so the server has enough to judge it by. The names become test names
// directly and so may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsbipServerBreakers,
    testing::Values(
        Breaker{"OtherVersion", false, [](std::uint32_t) { return Hex("0106 8005 00000000"); }},
        Breaker{"UnknownOp", false, [](std::uint32_t) { return Hex("0111 8009 00000000"); }},
        Breaker{"Http", false, [](std::uint32_t) { return QByteArray("GET / HTTP/1.0\r\n\r\n"); }},
        Breaker{"WrongDevid", true,
                [](std::uint32_t devid) { return EncodeUrbHeader(SubmitHeader(1, devid + 1, kDirIn, 2, 64)); }},
        Breaker{"GarbageUrb", true, [](std::uint32_t) { return QByteArray(48, '\x5A'); }},
        Breaker{"ReplyFromClient", true, [](std::uint32_t) { return EncodeUrbHeader(RetSubmitHeader(1, 0, 0)); }},
        Breaker{"OversizedOut", true,
                [](std::uint32_t devid) {
                    // The length is overwritten after the header is built, and no data is sent
                    // after it. The server has to refuse on the header alone, since waiting for
                    // the announced bytes would keep the connection open.
                    UrbHeader h = SubmitHeader(1, devid, kDirOut, 1, 0);
                    h.length = kMaxTransferBytes + 1;
                    return EncodeUrbHeader(h);
                }}),
    [](const testing::TestParamInfo<Breaker>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace ps::emu::test
