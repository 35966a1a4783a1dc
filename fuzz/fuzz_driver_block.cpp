// The driver data channel's 64 KiB block on both sides. The program reads the reply length and
// the reply that a (possibly hostile) driver left in the block; our stand-in driver reads the
// command length, the reply length wanted and the command that the block holds. The first byte
// picks the side; the rest is the block's first bytes (lengths at offsets 4 and 8).

#include "FuzzCheck.h"

#include "comm/AppContext.h"
#include "comm/DriverChannel.h"
#include "platform/Clock.h"
#include "platform/DeviceTransport.h"
#include "platform/Environment.h"
#include "platform/PrinterDriver.h"
#include "platform/RecordingUi.h"
#include "platform/ReplyFrame.h"
#include "platform/SharedBlock.h"
#include "platform/Spooler.h"
#include "platform/StandInDriver.h"

#include <QtEndian>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

using namespace ps;
namespace b = driver_block;

namespace {

class HeapBlock final : public SharedBlock {
public:
    explicit HeapBlock(QByteArray* bytes) : m_bytes(bytes) {}
    char* Data() override { return m_bytes->data(); }
    qsizetype Size() const override { return m_bytes->size(); }

private:
    QByteArray* m_bytes;
};

// Blocks live on the heap. A removed block's memory is kept for the next new block, as a mapping
// still open stays valid; one object serves every input, because a fresh 64 KiB block per input
// (page faults under ASan's quarantine) made the target several times slower.
class HeapMemory final : public SharedMemory {
public:
    std::unique_ptr<SharedBlock> Open(const QString& name, qsizetype size, QString*) override {
        auto found = m_blocks.find(name);
        if (found == m_blocks.end()) {
            std::unique_ptr<QByteArray> bytes;
            if (m_spare.empty()) {
                bytes = std::make_unique<QByteArray>();
            } else {
                bytes = std::move(m_spare.back());
                m_spare.pop_back();
                bytes->fill('\0');  // a new block starts zeroed
            }
            found = m_blocks.emplace(name, std::move(bytes)).first;
        }
        QByteArray& bytes = *found->second;
        if (bytes.size() < size) bytes.resize(size, '\0');
        return std::make_unique<HeapBlock>(&bytes);
    }
    void Remove(const QString& name) override {
        const auto found = m_blocks.find(name);
        if (found == m_blocks.end()) return;
        m_spare.push_back(std::move(found->second));
        m_blocks.erase(found);
    }
    int SessionId() const override { return 1; }

    // Before each input: every block removed.
    void RemoveAll() {
        while (!m_blocks.empty()) Remove(m_blocks.begin()->first);
    }
    QByteArray& Block(const QString& name) { return *m_blocks.at(name); }
    bool Empty() const { return m_blocks.empty(); }

private:
    std::map<QString, std::unique_ptr<QByteArray>> m_blocks;
    std::vector<std::unique_ptr<QByteArray>> m_spare;
};

HeapMemory& Memory() {
    static HeapMemory memory;
    memory.RemoveAll();
    return memory;
}

class OnePrinterSpooler final : public Spooler {
public:
    bool OpenPrinter(const QString& name) override { return name == QStringLiteral("P"); }
    std::optional<SpoolerPrinter> GetPrinter(const QString& name) override {
        if (name != QStringLiteral("P")) return std::nullopt;
        return SpoolerPrinter{QStringLiteral("SOCKET://127.0.0.1:9100"), QStringLiteral("Quillory TX-300"), true};
    }
    int ActiveJobCount(const QString&) override { return 0; }
    bool SendRawJob(const QString&, const QByteArray&, const QString&) override { return true; }
    QString DriverDirectory() override { return {}; }
    std::optional<QByteArray> GetTimeData(const QString&) override { return std::nullopt; }
    bool SetTimeData(const QString&, const QByteArray&) override { return true; }
};

// The block as a driver leaves it: the fuzz bytes over its start.
class HostileDriver final : public PrinterDriver {
public:
    HostileDriver(HeapMemory& memory, QByteArrayView bytes) : m_memory(memory), m_bytes(bytes) {}
    std::optional<std::uint32_t> QueryValue(const QString&, const QString& valueName) override {
        const std::unique_ptr<SharedBlock> block = m_memory.Open(valueName, b::kSize, nullptr);
        std::memcpy(block->Data(), m_bytes.data(), static_cast<size_t>(std::min<qsizetype>(m_bytes.size(), b::kSize)));
        return 1u;
    }

private:
    HeapMemory& m_memory;
    QByteArrayView m_bytes;
};

// A printer that answers the command with the bytes it was built with (nothing before it).
class AnsweringDevice final : public DeviceTransport {
public:
    explicit AnsweringDevice(QByteArray answer) : m_answer(std::move(answer)) {}
    std::unique_ptr<DeviceConnection> Connect(const QString&, QString*) override {
        return std::make_unique<Connection>(*this);
    }
    QByteArray received;

private:
    class Connection final : public DeviceConnection {
    public:
        explicit Connection(AnsweringDevice& device) : m_device(device) {}
        qint64 Write(QByteArrayView data, int) override {
            m_device.received += data;
            return data.size();
        }
        QByteArray Read(qint64 maxBytes, int, bool* ok) override {
            *ok = true;
            FUZZ_CHECK(maxBytes > 0 && maxBytes <= b::kDataSize);
            if (m_device.received.isEmpty()) return {};
            const QByteArray chunk = m_device.m_answer.left(maxBytes);
            m_device.m_answer.remove(0, chunk.size());
            return chunk;
        }
        bool CanRead() const override { return true; }

    private:
        AnsweringDevice& m_device;
    };
    QByteArray m_answer;
};

class NoEnvironment final : public Environment {
public:
    std::uint16_t SystemLanguageId() const override { return 0x0409; }
    QString TempPath() const override { return {}; }
};

std::uint32_t Le32(QByteArrayView bytes, qsizetype offset) {
    char field[4] = {};
    for (qsizetype i = 0; i < 4 && offset + i < bytes.size(); ++i) field[i] = bytes[offset + i];
    return qFromLittleEndian<std::uint32_t>(field);
}

void ProgramSide(QByteArrayView bytes, std::uint8_t bufferSize) {
    // The driver writes at least the whole header: the lengths are its, not left from the program.
    QByteArray header = bytes.toByteArray();
    if (header.size() < b::kData) header.resize(b::kData, '\0');
    const QByteArrayView block(header);
    RecordingUi ui;
    NoEnvironment environment;
    FakeClock clock;
    static const TGlobalString messages = TGlobalString::BuiltIn(TProgramLanguage::plEN);  // built once: it is large
    AppContext context(messages, ui, environment, clock);
    OnePrinterSpooler spooler;
    HeapMemory& memory = Memory();
    HostileDriver driver(memory, block);
    context.spooler = &spooler;
    context.sharedMemory = &memory;
    context.driver = &driver;

    QByteArray reply(bufferSize * 4, '\x55');
    std::int32_t replyLength = static_cast<std::int32_t>(Le32(block, 0));
    const QByteArray command("\x1B\x1D\x1E\x05\x03", 5);
    DriverWriteAndRead(context, QStringLiteral("P"), command, replyLength, reply);
    // The driver's count is taken only as far as the data area and the caller's buffer go.
    const std::uint32_t claimed = Le32(block, b::kReplyLength);
    FUZZ_CHECK(replyLength == std::min<std::int64_t>({claimed, b::kDataSize, reply.size()}));
    for (qsizetype i = 0; i < replyLength; ++i) {
        // What the driver did not overwrite is still the command the program put there.
        const char expected = b::kData + i < block.size() ? block[b::kData + i]
                              : i < command.size()        ? command[i]
                                                          : '\0';
        FUZZ_CHECK(reply[i] == expected);
    }
    for (qsizetype i = replyLength; i < reply.size(); ++i) FUZZ_CHECK(reply[i] == '\x55');
    FUZZ_CHECK(memory.Empty());  // nothing is left behind
}

void DriverSide(QByteArrayView block, QByteArrayView answer) {
    OnePrinterSpooler spooler;
    HeapMemory& memory = Memory();
    AnsweringDevice device(answer.toByteArray());
    // Nothing lingers: each input is one exchange on its own device.
    StandInDriver::Timing timing;
    timing.lingerMs = 0;
    StandInDriver driver(spooler, &device, nullptr, memory, timing);
    const QString name = DriverChannelName(memory.SessionId());
    {
        const std::unique_ptr<SharedBlock> shared = memory.Open(name, b::kSize, nullptr);
        std::memcpy(shared->Data(), block.data(), static_cast<size_t>(std::min<qsizetype>(block.size(), b::kSize)));
    }
    const std::optional<std::uint32_t> result = driver.QueryValue(QStringLiteral("P"), name);
    FUZZ_CHECK(result.has_value());

    const std::int64_t commandLength = std::min<std::int64_t>(Le32(block, b::kWriteLength), b::kDataSize);
    const std::int64_t wanted = std::min<std::int64_t>(Le32(block, b::kReplyLength), b::kDataSize);
    // The command sent is the block's data area, as long as the block says and no longer.
    QByteArray sent = block.size() > b::kData ? block.sliced(b::kData).toByteArray() : QByteArray();
    sent.resize(commandLength, '\0');  // past the fuzz bytes the block holds zeros
    FUZZ_CHECK(device.received == sent);
    const QByteArray& after = memory.Block(name);
    const std::uint32_t delivered = Le32(after, b::kReplyLength);
    FUZZ_CHECK(delivered <= wanted);
    FUZZ_CHECK(static_cast<qsizetype>(delivered) <= answer.size());
    // The reply is the answer's bytes, after whole value replies to other reads before it (stale).
    const QByteArray reply = after.sliced(b::kData, delivered);
    FUZZ_CHECK(answer.toByteArray().contains(reply));
    if (StaleReplyBytes(sent, answer) == 0) FUZZ_CHECK(reply == answer.first(delivered));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput in(data, size);
    const std::uint8_t selector = in.Byte();
    const QByteArrayView rest = in.Rest();
    if (selector & 1) {
        ProgramSide(rest, static_cast<std::uint8_t>(selector >> 1));
    } else {
        // The answer is the input's tail after the block's header and a short command.
        const qsizetype split = std::min<qsizetype>(rest.size(), b::kData + (selector >> 1));
        DriverSide(rest.first(split), rest.sliced(split));
    }
    return 0;
}
