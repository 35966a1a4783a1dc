#pragma once

// TRWPrinter: one write-then-read exchange with a USB printer through the port library, on a
// thread of its own so that a slow or silent printer cannot freeze the user interface. It keeps
// the count of reads and the last result in the program INI file (section ReadPrinter) and,
// after a failed read, may switch the menu's AffirmReadDisable on.

#include <QByteArray>
#include <QString>
#include <QThread>

#include <array>
#include <cstdint>

namespace ps {

struct AppContext;

class TRWPrinter : public QThread {
    Q_OBJECT
public:
    static constexpr int kBufferSize = 32768;

    explicit TRWPrinter(AppContext& context);

    void SetParameters(std::int32_t iUSBPrinter, const QString& strWriteHex, bool bReadData, std::int32_t iTimeOut,
                       std::int32_t iLeastByte, bool bResetFirst, std::uint32_t dwReadWait, std::uint32_t dwReadData);
    // After the thread has finished: copies the reply (from its first 1B 1D 1E when bFindHead).
    bool GetData(char* pBuf, std::int32_t nBufMax, bool bFindHead, std::int32_t& nRead) const;

    std::uint32_t m_dwReadData = 0;
    bool m_bResult = false;
    bool m_bResetFirst = false;
    std::uint32_t m_dwReadWait = 0;

    // For tests and the trace: the bytes received and the last read call's count.
    std::int32_t ReceivedCount() const { return m_nRet; }
    std::int32_t LastReadCount() const { return m_iLastRead; }

protected:
    void run() override { Execute(); }

private:
    void Execute();
    // Reads into the receive buffer from offset at most wanted bytes (bounded by the space left).
    struct ReadOutcome {
        std::int32_t count;
        int error;
    };
    ReadOutcome ReadInto(int handle, std::int32_t offset, std::uint32_t wanted, int timeoutMs);

    AppContext& m_context;
    std::int32_t m_iUSBPrinter = 0;
    QString m_strWriteHex;
    std::int32_t m_iTimeOut = 0;
    std::int32_t m_iLeastByte = 0;
    std::int32_t m_iLastRead = 0;
    std::array<char, kBufferSize> m_Buf{};
    QByteArray m_pBuf;
    std::int32_t m_nRet = 0;
    bool m_bReadData = false;
    bool m_bMultiReadRetry = false;
};

}  // namespace ps
