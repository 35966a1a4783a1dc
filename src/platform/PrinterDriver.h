#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace ps {

// The printer driver's side of the driver data channel: asked for the printer-data value that
// names the channel's shared block, it reads the command from the block, exchanges it with the
// printer, puts the reply back and answers with a 4-byte value (lowest byte non-zero: success).
class PrinterDriver {
public:
    virtual ~PrinterDriver() = default;
    // nullopt when the query itself failed; otherwise the driver's answer.
    virtual std::optional<std::uint32_t> QueryValue(const QString& printerName, const QString& valueName) = 0;
    // The program's work on the printer is done: a connection kept open for it is closed now.
    virtual void EndWork(const QString& printerName) { (void)printerName; }
};

// The driver's answer: the lowest byte non-zero for success. Our own driver also says in the
// second byte why an exchange failed (a driver that does not leaves it 0: not said).
namespace driver_answer {
inline constexpr std::uint32_t kSuccess = 1;
inline constexpr std::uint32_t kNotDelivered = 1u << 8;  // the printer could not be reached or written to
inline constexpr std::uint32_t kNoReply = 2u << 8;       // the command went out; no reply came in time
inline constexpr std::uint32_t ReasonOf(std::uint32_t answer) {
    return answer & 0xFF00u;
}
}  // namespace driver_answer

// The block that carries one exchange: 64 KiB, integers 32-bit little-endian.
namespace driver_block {
inline constexpr qsizetype kSize = 65536;
inline constexpr qsizetype kBlockSize = 0;
inline constexpr qsizetype kWriteLength = 4;
inline constexpr qsizetype kReplyLength = 8;
inline constexpr qsizetype kPrinterName = 64;
inline constexpr qsizetype kPrinterNameBytes = 64;
inline constexpr qsizetype kData = 128;
inline constexpr qsizetype kDataSize = kSize - kData;  // 65408
}  // namespace driver_block

}  // namespace ps
