#include "comm/ThreadRWPrinter.h"

#include "base/Diag.h"
#include "comm/AppContext.h"
#include "menu/IniFile.h"
#include "menu/IniWriter.h"
#include "platform/Clock.h"
#include "platform/PortLibrary.h"
#include "protocol/Command.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSemaphore>
#include <QThreadPool>

#include <climits>
#include <cstring>
#include <memory>
#include <mutex>

namespace ps {

namespace {

// The worker's own waits: the drain before a reset exchange reads kDrainReads times (the last
// read waits a little longer) and pauses before the write; the write has kWriteTimeoutMs; a
// continued read ends after kMoreReplyMs without bytes.
constexpr int kDrainReads = 6;
constexpr int kDrainReadMs = 10;
constexpr int kLastDrainReadMs = 20;
constexpr int kAfterDrainMs = 20;
constexpr int kWriteTimeoutMs = 2000;
constexpr int kMoreReplyMs = 100;

// Threads for the workers. Every exchange waits for its own worker, so the pool never makes one
// wait for another: it grows as far as callers run exchanges at once and lets idle threads go.
// A child forked from a process that had worker threads has none of them, so it starts a pool
// of its own; the old one stays, as does the pool at exit (idle threads need no ending).
QThreadPool& WorkerThreads() {
    static QThreadPool* pool = nullptr;
    static qint64 owner = 0;
    static std::mutex guard;
    const std::lock_guard<std::mutex> lock(guard);
    const qint64 process = QCoreApplication::applicationPid();
    if (pool == nullptr || owner != process) {
        pool = new QThreadPool;
        pool->setMaxThreadCount(INT_MAX);
        pool->setExpiryTimeout(30000);
        owner = process;
    }
    return *pool;
}

}  // namespace

void RunWorker(TRWPrinter& worker) {
    // The semaphore is shared with the pool's thread, which may still be inside release() when
    // this thread has acquired it and returned.
    const auto finished = std::make_shared<QSemaphore>();
    QEventLoop loop;
    WorkerThreads().start([&worker, finished, &loop] {
        worker.Execute();
        // Posted before the release, so the caller's loop is still there to receive it (a
        // quit that arrives after the caller has moved on is dropped with the loop).
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        finished->release();
    });
    if (finished->tryAcquire()) return;
    loop.exec();
    finished->acquire();
}

TRWPrinter::TRWPrinter(AppContext& context) : m_context(context) {}

void TRWPrinter::SetParameters(std::int32_t iUSBPrinter, const QByteArray& bytes, bool bReadData, std::int32_t iTimeOut,
                               std::int32_t iLeastByte, bool bResetFirst, std::uint32_t dwReadWait,
                               std::uint32_t dwReadData) {
    m_iUSBPrinter = iUSBPrinter;
    m_pBuf = bytes;
    m_bReadData = bReadData;
    m_iTimeOut = iTimeOut;
    m_iLeastByte = iLeastByte;
    m_bResetFirst = bResetFirst;
    m_bMultiReadRetry = bResetFirst;  // continued reading goes with the reset
    m_dwReadWait = dwReadWait;
    m_dwReadData = dwReadData;
}

TRWPrinter::ReadOutcome TRWPrinter::ReadInto(int handle, std::int32_t offset, std::uint32_t wanted, int timeoutMs) {
    const std::int64_t room = kBufferSize - static_cast<std::int64_t>(offset);
    const auto ask = static_cast<int>(std::min<std::int64_t>(wanted, std::max<std::int64_t>(room, 0)));
    if (ask <= 0) return {0, kErrorFailed};  // the buffer is full: nothing more can be taken
    const PortRead r = m_context.ports->ReadPort(handle, m_Buf.data() + offset, ask, timeoutMs);
    return {r.error == kErrorSuccess ? std::clamp(r.count, 0, ask) : 0, r.error};
}

void TRWPrinter::DrainQueuedReplies(int handle) {
    DiagText(QStringLiteral("指定了操作之前多次讀取！"));
    m_context.ports->CancelIo(handle);
    for (int i = 0; i < kDrainReads; ++i)
        m_nRet = ReadInto(handle, 0, kBufferSize - 1, i + 1 < kDrainReads ? kDrainReadMs : kLastDrainReadMs).count;
    m_context.clock.SleepMs(kAfterDrainMs);
}

std::optional<NoAnswer> TRWPrinter::Send(int handle) {
    if (m_pBuf.isEmpty()) {
        m_nRet = 0;
        return std::nullopt;
    }
    if constexpr (diag_detail::kEnabled) DiagText(QStringLiteral("準備寫入打印機的數據：") + BytesToText(m_pBuf));
    m_nRet = m_context.ports->WritePort(handle, m_pBuf, kWriteTimeoutMs);
    // A failed write (-2) or one that did not send every byte (a time-out part way) is a failed
    // exchange, whatever the reset before it gave.
    if (m_nRet != m_pBuf.size()) return NoAnswer::NotDelivered;
    return std::nullopt;
}

std::optional<NoAnswer> TRWPrinter::ReadReply(int handle, std::int32_t& readCounter) {
    DiagText(QStringLiteral("準備讀取打印機數據。"));
    ++readCounter;
    m_context.clock.SleepMs(m_dwReadWait);
    const std::int64_t start = m_context.clock.NowMs();
    const ReadOutcome first = ReadInto(handle, 0, m_dwReadData, m_iTimeOut);
    m_iLastRead = first.count;
    m_nRet = first.count;
    // A read that ends with no bytes (a zero-length packet: the printer has nothing to say)
    // brought no reply.
    if (first.error != kErrorSuccess || first.count <= 0) {
        const std::int64_t elapsed = m_context.clock.NowMs() - start;
        if (first.error == kErrorTimeout || elapsed >= m_iTimeOut || m_iTimeOut < 0) {
            DiagErrorFormat(QStringLiteral("出錯了，讀取打印機超時！（%d ms），Wait = %d"),
                            {static_cast<qlonglong>(elapsed), m_iTimeOut});
        }
        return NoAnswer::TimedOut;
    }
    DiagFormat(QStringLiteral("程序讀取打印機數據成功，返回%d字節。"), {m_nRet});
    // The reply has ended when a read brings nothing more.
    for (int error = kErrorSuccess; m_bMultiReadRetry && error == kErrorSuccess;) {
        DiagText(QStringLiteral("程序指定了讀取打印機所有數據，準備繼續讀取。"));
        const ReadOutcome more = ReadInto(handle, m_nRet, m_dwReadData, kMoreReplyMs);
        if (more.count <= 0) break;
        m_nRet += more.count;
        error = more.error;
        if (error == kErrorSuccess) m_iLastRead = more.count;
    }
    if (m_nRet < m_iLeastByte) return NoAnswer::ShortReply;
    return std::nullopt;
}

void TRWPrinter::Execute() {
    DiagEnter(QStringLiteral("TRWPrinter.Execute"));
    m_bResult = false;
    m_failure = NoAnswer::NotDelivered;
    m_nRet = 0;
    std::int32_t readCounter = 0;
    {
        // The counter lives in the INI file so that it survives the program.
        const std::optional<IniFile> ini = IniFile::Open(m_context.programIniFile);
        readCounter = ini ? ini->ReadInteger(QStringLiteral("ReadPrinter"), QStringLiteral("Count"), 0) : 0;
    }
    m_context.readCounter = readCounter;
    m_context.lastReadResult = true;

    PortLibrary* ports = m_context.ports;
    const int handle = ports ? ports->OpenPrinterUSBPort(m_iUSBPrinter + 1) : -1;
    if (handle < 0) {
        DiagErrorFormat(QStringLiteral("OpenPrinterUSBPort(%d) Fail !"), {m_iUSBPrinter + 1});
    } else {
        if (m_bResetFirst) DrainQueuedReplies(handle);
        std::optional<NoAnswer> failure = Send(handle);
        if (!failure && m_bReadData) failure = ReadReply(handle, readCounter);
        m_bResult = !failure;
        if (failure) m_failure = *failure;
        ports->CloseUSBPort(handle);  // repeated opens of the same port keep working
        // Written after every exchange: a sync to disk would cost more than the exchange, and a
        // file lost to a power cut only means fewer counted reads and a menu looked up afresh.
        WriteIniStrings(m_context.programIniFile, QStringLiteral("ReadPrinter"),
                        {{QStringLiteral("Count"), QString::number(readCounter)},
                         {QStringLiteral("Last"), m_bResult ? QStringLiteral("-1") : QStringLiteral("0")}},
                        FileSync::Skip);
        m_context.readCounter = readCounter;
    }
    m_context.lastReadResult = m_bResult;
    if (!m_bResult && m_context.menu && m_context.menu->GlobalInfos().ReadOnLastFail == 0 && readCounter >= 1)
        m_context.menu->SetAffirmReadDisableStatus(true);
    DiagLeave(QStringLiteral("TRWPrinter.Execute"));
}

bool TRWPrinter::GetData(char* pBuf, std::int32_t nBufMax, bool bFindHead, std::int32_t& nRead) const {
    const std::int32_t received = std::clamp(m_nRet, 0, kBufferSize);
    std::int32_t from = 0;
    if (bFindHead) {
        from = FindMem("\x1B\x1D\x1E", m_Buf.data(), 3, received);
        if (from < 0) return false;
    }
    const std::int32_t count = received - from;
    if (static_cast<std::int64_t>(nBufMax) + 1 < count) {
        nRead = 0;
        return false;
    }
    nRead = count;
    if (count > 0) std::memcpy(pBuf, m_Buf.data() + from, static_cast<size_t>(count));
    return true;
}

}  // namespace ps
