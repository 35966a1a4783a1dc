// The printer on a TCP port: several connections one after another, and clients that
// misbehave (disconnect mid-command, garbage, a 1 MB frame) cost only their own connection.

#include "EmulatorTestSupport.h"

#include "TcpTestClient.h"
#include "emulator/TcpServer.h"

#include <random>

namespace ps::emu::test {
namespace {

// Each test gets its own printer and a running server on a port chosen by the system. The printer
// is created before the server that refers to it, and the server is stopped before either is
// destroyed.
class TcpServerTest : public testing::Test {
protected:
    void SetUp() override {
        printer = std::make_unique<VirtualPrinter>(TestProfile(), clock);
        server = std::make_unique<TcpServer>(*printer);
        QString error;
        ASSERT_TRUE(server->Listen(QStringLiteral("127.0.0.1"), 0, &error)) << qPrintable(error);
        ASSERT_NE(server->Port(), 0);
        server->Start();
    }
    void TearDown() override { server->Stop(); }

    // Sends one page read for items 30 and 31 and returns what came back. A shorter result means
    // that the peer closed or the wait ran out, so callers check the size or parse the reply.
    QByteArray PageReadReply(Client& client) {
        EXPECT_TRUE(client.Send(Hex("1B 1D 1E 05 03 02 30 31 1B 1D 1F")));
        return client.Read(kReplySize);
    }

    static constexpr qsizetype kReplySize = 16;  // prefix, count, 30 01 v, 31 02 lo hi, tail
    // Members are destroyed in reverse order: the server goes before the printer it serves, and
    // the printer before its clock.
    SystemClock clock;
    std::unique_ptr<VirtualPrinter> printer;
    std::unique_ptr<TcpServer> server;
};

TEST_F(TcpServerTest, ServesSeveralConnectionsOneAfterAnother) {
    for (int i = 0; i < 5; ++i) {
        // The client is closed at the end of each round, so the next connection comes after it.
        Client client(server->Port());
        ASSERT_TRUE(client.Connected()) << i;
        const QByteArray reply = PageReadReply(client);
        EXPECT_EQ(reply.size(), kReplySize) << i;
        const auto entries = ReadPageReply(reply);
        ASSERT_TRUE(entries.has_value()) << i;
        EXPECT_EQ(DecodeItemValue(entries->at(0x31).value), 660) << i;
    }
    EXPECT_EQ(server->AcceptedCount(), 5);
}

// A printer that takes one connection at a time (--connections 1): a second host's connection
// is made by the system, but its commands are served only once the first host has left.
TEST_F(TcpServerTest, OneConnectionAtATimeMakesTheNextHostWait) {
    TcpServer single(*printer);
    single.SetMaxClients(1);
    ASSERT_TRUE(single.Listen(QStringLiteral("127.0.0.1"), 0));
    single.Start();
    Client first(single.Port());
    ASSERT_EQ(PageReadReply(first).size(), kReplySize);
    Client second(single.Port());
    ASSERT_TRUE(second.Connected());
    ASSERT_TRUE(second.Send(Hex("1B 1D 1E 05 03 02 30 31 1B 1D 1F")));
    EXPECT_EQ(PageReadReply(first).size(), kReplySize);  // the first is still served alone
    EXPECT_EQ(single.AcceptedCount(), 1);
    first.Close();
    EXPECT_EQ(second.Read(kReplySize).size(), kReplySize);
    EXPECT_EQ(single.AcceptedCount(), 2);
    single.Stop();
}

TEST_F(TcpServerTest, SurvivesAClientThatLeavesInTheMiddleOfACommand) {
    {
        Client quitter(server->Port());
        // The value of item 31 has two bytes, and the stream stops after the first one, 2C.
        // Leaving the block closes the connection.
        ASSERT_TRUE(quitter.Send(Hex("1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 01 31 2C")));
    }
    Client next(server->Port());
    const auto entries = ReadPageReply(PageReadReply(next));
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(DecodeItemValue(entries->at(0x31).value), 660);  // the half set command never applied
}

TEST_F(TcpServerTest, SurvivesGarbage) {
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(12345);
    QByteArray garbage(256 * 1024, '\0');
    for (char& c : garbage) c = static_cast<char>(random() & 0xFF);
    {
        Client noisy(server->Port());
        ASSERT_TRUE(noisy.Send(garbage));
    }
    Client next(server->Port());
    // Just the size is compared, because random bytes may happen to contain commands that change
    // values.
    EXPECT_EQ(PageReadReply(next).size(), kReplySize);

    // Garbage without ESC leaves the same connection usable.
    Client same(server->Port());
    ASSERT_TRUE(same.Send(QByteArray(5000, '\x55')));
    EXPECT_EQ(PageReadReply(same).size(), kReplySize);
}

TEST_F(TcpServerTest, SurvivesAOneMegabyteFrame) {
    Client client(server->Port());
    QByteArray frame = Hex("1B 1D 1E 05 03");
    frame.append(QByteArray(1024 * 1024, '\x30'));
    frame.append(Hex("1B 1D 1F"));
    ASSERT_TRUE(client.Send(frame));
    // The reply comes over the same connection, so the large frame has been dealt with before the
    // drop counter is read.
    EXPECT_EQ(PageReadReply(client).size(), kReplySize);
    EXPECT_EQ(printer->State().droppedFrameCount, 1);
}

TEST_F(TcpServerTest, DisconnectFaultClosesTheConnectionAfterPartOfTheReply) {
    FaultPlan plan;
    // Five bytes are exactly the head and the command, 1B 1D 1E 05 03. With a count of 1 the fault
    // is used up by this reply, and the next client gets all 16 bytes.
    plan.disconnectAfter = 5;
    plan.count = 1;
    printer->SetFaults(plan);
    Client client(server->Port());
    EXPECT_EQ(PageReadReply(client), Hex("1B 1D 1E 05 03"));
    // Tells a closed connection from a reply that merely stopped until the wait ran out.
    EXPECT_TRUE(client.PeerClosed());
    Client next(server->Port());
    EXPECT_EQ(PageReadReply(next).size(), kReplySize);
}

TEST_F(TcpServerTest, ReplyStillGoesOutWhenTheClientShutsItsSendingSide) {
    Client client(server->Port());
    ASSERT_TRUE(client.Send(Hex("1B 1D 1E 12 09 1B 1D 1F")));
    client.ShutdownSending();  // as "nc -N" does after its request
    // The reply has 10 bytes: head and command (5), a two-byte value and the tail (3).
    EXPECT_EQ(client.Read(10).size(), 10);
}

}  // namespace
}  // namespace ps::emu::test
