#pragma once

// TRWPrinter: one write-then-read exchange with a USB printer through the port library, off the
// caller's thread so that a slow or silent printer cannot freeze the user interface. It keeps
// the count of reads and the last result in the program INI file (section ReadPrinter) and,
// after a failed read, may switch the menu's AffirmReadDisable on.

#include "comm/PrinterAnswer.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

namespace ps {

struct AppContext;

// A worker is used for one exchange: SetParameters, RunWorker, then m_bResult and GetData.
class TRWPrinter {
public:
    static constexpr int kBufferSize = 32768;

    explicit TRWPrinter(AppContext& context);

    // bytes: what goes to the printer; bResetFirst also reads on until the reply ends.
    void SetParameters(std::int32_t iUSBPrinter, const QByteArray& bytes, bool bReadData, std::int32_t iTimeOut,
                       std::int32_t iLeastByte, bool bResetFirst, std::uint32_t dwReadWait, std::uint32_t dwReadData);
    // The exchange itself, on the calling thread (RunWorker calls it off the caller's thread).
    void Execute();
    // After the exchange: copies the reply (from its first 1B 1D 1E when bFindHead).
    bool GetData(char* pBuf, std::int32_t nBufMax, bool bFindHead, std::int32_t& nRead) const;

    std::uint32_t m_dwReadData = 0;
    bool m_bResult = false;
    NoAnswer m_failure = NoAnswer::NotDelivered;  // why, when m_bResult is false
    bool m_bResetFirst = false;
    std::uint32_t m_dwReadWait = 0;

    // For tests and the trace: the bytes received and the last read call's count.
    std::int32_t ReceivedCount() const { return m_nRet; }
    std::int32_t LastReadCount() const { return m_iLastRead; }

private:
    // Reads into the receive buffer from offset at most wanted bytes (bounded by the space left).
    struct ReadOutcome {
        std::int32_t count;
        int error;
    };
    ReadOutcome ReadInto(int handle, std::int32_t offset, std::uint32_t wanted, int timeoutMs);
    // The steps of one exchange on an open device; each says why it failed, or nothing.
    void DrainQueuedReplies(int handle);
    std::optional<NoAnswer> Send(int handle);
    std::optional<NoAnswer> ReadReply(int handle, std::int32_t& readCounter);

    AppContext& m_context;
    std::int32_t m_iUSBPrinter = 0;
    std::int32_t m_iTimeOut = 0;
    std::int32_t m_iLeastByte = 0;
    std::int32_t m_iLastRead = 0;
    std::array<char, kBufferSize> m_Buf{};
    QByteArray m_pBuf;
    std::int32_t m_nRet = 0;
    bool m_bReadData = false;
    bool m_bMultiReadRetry = false;
};

// Runs the worker's exchange on a thread of the workers' pool while the caller's events keep
// running, and returns when it has finished. The pool keeps its threads for a while, so that
// back-to-back exchanges do not each start and end a thread.
void RunWorker(TRWPrinter& worker);

}  // namespace ps
