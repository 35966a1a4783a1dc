#pragma once

// The virtual printer: one printer with its items, state and status byte, shared by every
// connection that talks to it. A connection (PrinterConnection) splits its byte stream into
// events and hands them here; the printer carries out the commands, records what it received
// and returns its replies, shaped by the fault plan. Thread-safe: every member locks.

#include "emulator/Clock.h"
#include "emulator/ExchangeLog.h"
#include "emulator/FaultPlan.h"
#include "emulator/PrinterProfile.h"
#include "emulator/PrinterState.h"
#include "emulator/ReplyChunk.h"
#include "emulator/StreamParser.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace ps::emu {

struct ReceivedFrame {
    int connection = 0;
    std::int64_t atMs = 0;
    QByteArray bytes;  // the frame body, between 1B 1D 1E and 1B 1D 1F
    bool understood = false;
    // Frames of one write (the bytes a transport handed over at once) share this number.
    std::int64_t write = 0;
};

struct SentReply {
    int connection = 0;
    std::int64_t atMs = 0;
    QByteArray bytes;
};

class VirtualPrinter {
public:
    // Bounds of the records kept for tests to look at (frames and replies each).
    static constexpr std::size_t kMaxRecordedFrames = 10000;
    static constexpr std::int64_t kMaxRecordedBytes = 16 * 1024 * 1024;
    static constexpr qsizetype kMaxRecordedPrintBytes = 8 * 1024 * 1024;

    // The profile's items are completed with the built-in ones it lacks.
    VirtualPrinter(PrinterProfile profile, Clock& clock);

    // Connections. Ids count from 1.
    int OpenConnection(const QString& transport);
    void CloseConnection(int connection, const QString& reason);
    std::vector<ReplyChunk> Process(int connection, const std::vector<StreamEvent>& events);

    // The USB printer class view: port status byte and IEEE 1284 device id (two-byte
    // big-endian length that counts itself, then MFG, MDL, CMD, CLS, DES and SN fields).
    std::uint8_t StatusByte() const;
    QByteArray DeviceId() const;
    QString DeviceIdText() const;

    bool OpenLog(const QString& path, QString* error = nullptr);
    // Loads the state file when it exists and keeps it up to date from then on.
    bool UseStateFile(const QString& path, QString* error = nullptr);
    bool SaveState(QString* error = nullptr);

    void SetFaults(const FaultPlan& plan);
    FaultPlan Faults() const;
    int FaultedReplyCount() const;

    // What the printer received, holds and sent.
    const PrinterProfile& Profile() const { return m_profile; }
    Clock& GetClock() const { return m_clock; }
    PrinterState State() const;
    std::optional<std::int32_t> ItemValue(std::uint8_t id) const;
    std::vector<ReceivedFrame> Frames() const;
    std::vector<SentReply> Replies() const;
    QByteArray PrintedData() const;
    std::int64_t PrintedByteCount() const;
    std::int64_t PrinterClockSeconds() const;
    void ClearRecords();

    // Changes the state directly (tests, and the program's start-up options).
    void Modify(const std::function<void(PrinterState&)>& change);

private:
    bool Dispatch(const QByteArray& body, std::int64_t now, std::vector<ReplyChunk>& replies, QString& note,
                  bool& persist);
    void HandleEvent(int connection, const StreamEvent& event, std::int64_t now, std::int64_t write,
                     std::vector<ReplyChunk>& out);
    void SettleTimedWork(std::int64_t now);
    std::uint8_t IdleStatus() const;
    std::int64_t ClockOffsetLocked(std::int64_t now) const;
    bool SaveLocked(QString* error);

    mutable std::mutex m_mutex;
    const PrinterProfile m_profile;
    Clock& m_clock;
    PrinterState m_state;
    FaultInjector m_faults;
    ExchangeLog m_log;
    QString m_stateFile;
    int m_nextConnection = 1;
    std::int64_t m_writes = 0;

    std::deque<ReceivedFrame> m_frames;
    std::deque<SentReply> m_replies;
    std::int64_t m_frameBytes = 0;
    std::int64_t m_replyBytes = 0;
    QByteArray m_printed;
    std::int64_t m_printedTotal = 0;
};

// The computer's local time as seconds since 1970 (what the printer clock is set to).
std::int64_t HostLocalSeconds();

}  // namespace ps::emu
