/*
 * Carries out the parsed events of all connections on one shared printer state and collects the
 * replies. Process takes the lock, applies finished timed work, then passes each event to
 * HandleEvent, which sends frames through Dispatch to the command handlers, lets the fault plan
 * alter the replies, and records and logs both directions. The private helpers expect m_mutex to
 * be held already; it is not recursive, so calling a locking public method from them would
 * deadlock. The printer clock is kept as a base time plus the time elapsed on the injected Clock.
 */
#include "emulator/VirtualPrinter.h"

#include "emulator/ByteCodec.h"
#include "emulator/CommandContext.h"
#include "emulator/StateFile.h"

#include <QDateTime>
#include <QFileInfo>

namespace ps::emu {

namespace {

constexpr std::uint8_t kMeasuredPageLengthId = 0x4E;

// Keeps at most kMaxRecordedFrames records and kMaxRecordedBytes bytes in them, the oldest
// going first.
template <typename T>
void PushBounded(std::deque<T>& list, std::int64_t& bytes, T item) {
    // The size is added before the move, which may leave item.bytes empty. The byte total must
    // equal the sum over the list; then the loop ends at the latest with an empty list and a total
    // of 0, which is what a single item above the byte limit leads to.
    bytes += item.bytes.size();
    list.push_back(std::move(item));
    while (list.size() > VirtualPrinter::kMaxRecordedFrames || bytes > VirtualPrinter::kMaxRecordedBytes) {
        bytes -= list.front().bytes.size();
        list.pop_front();
    }
}

// Needed because m_profile is const: the items have to be complete before it is initialised.
PrinterProfile WithBuiltInItems(PrinterProfile profile) {
    profile.AddBuiltInItems();
    return profile;
}

}  // namespace

// The UTC offset is added to the epoch seconds, so at UTC+2 the result is 7200 higher than the UTC
// time stamp. It jumps when daylight saving time begins or ends.
std::int64_t HostLocalSeconds() {
    const QDateTime now = QDateTime::currentDateTime();
    return now.toSecsSinceEpoch() + now.offsetFromUtc();
}

// The clock is kept by reference and must outlive the printer. Items with an id get their initial
// value in the state at once, so ItemValue finds them before any set command.
VirtualPrinter::VirtualPrinter(PrinterProfile profile, Clock& clock)
    : m_profile(WithBuiltInItems(std::move(profile))), m_clock(clock) {
    for (const ItemDefinition& item : m_profile.items.Items())
        if (item.id) m_state.values[*item.id] = item.initial;
    // A profile level outside 0 to 100 is pulled to the nearer end: 130 becomes 100, -5 becomes 0.
    m_state.inkLevelPercent = std::clamp(m_profile.inkLevelPercent, 0, 100);
    m_state.totalPages = m_profile.totalPages;
    m_state.cartridgePages = m_profile.cartridgePages;
    m_state.inkBoxPresent = m_profile.inkBoxPresent;
    // These two belong together: the local time at one moment and the Clock's reading at that same
    // moment. Changing one without the other shifts the printer clock.
    m_state.clockBaseSeconds = HostLocalSeconds();
    m_state.clockBaseAtMs = m_clock.NowMs();
}

// The id of a closed connection is not given out again, so its records and log lines stay distinct
// from later ones.
int VirtualPrinter::OpenConnection(const QString& transport) {
    std::lock_guard lock(m_mutex);
    const int id = m_nextConnection++;
    m_log.Event(m_clock.NowMs(), id, QStringLiteral("open"), transport);
    return id;
}

void VirtualPrinter::CloseConnection(int connection, const QString& reason) {
    std::lock_guard lock(m_mutex);
    m_log.Event(m_clock.NowMs(), connection, QStringLiteral("close"), reason);
}

// The lock spans the whole batch, so events of another connection cannot come in between. All
// events of the batch share one time and one write number.
std::vector<ReplyChunk> VirtualPrinter::Process(int connection, const std::vector<StreamEvent>& events) {
    std::lock_guard lock(m_mutex);
    std::vector<ReplyChunk> out;
    const std::int64_t now = m_clock.NowMs();
    // Comes before the events, so that a value read in this very write already sees a measurement
    // that has become due.
    SettleTimedWork(now);
    const std::int64_t write = ++m_writes;
    for (const StreamEvent& event : events) HandleEvent(connection, event, now, write, out);
    return out;
}

void VirtualPrinter::HandleEvent(int connection, const StreamEvent& event, std::int64_t now, std::int64_t write,
                                 std::vector<ReplyChunk>& out) {
    switch (event.kind) {
        case StreamEvent::Kind::Frame: {
            std::vector<ReplyChunk> replies;
            QString note;
            bool persist = false;
            // The command runs before its frame is recorded, because the record and the log line
            // carry its outcome.
            const bool understood = Dispatch(event.bytes, now, replies, note, persist);
            if (!understood) {
                ++m_state.unknownCommandCount;
                note = QStringLiteral("unknown command");
            }
            PushBounded(m_frames, m_frameBytes, ReceivedFrame{connection, now, event.bytes, understood, write});
            m_log.Frame(now, connection, event.bytes, note);
            // The faults act after the command has changed the state: a reply may be altered
            // although the command took effect. The log and the records below show the replies as
            // altered.
            if (m_faults.Apply(event.bytes, replies)) {
                m_log.Event(now, connection, QStringLiteral("fault"), m_faults.Plan().Describe());
            }
            for (ReplyChunk& reply : replies) {
                m_log.Reply(now, connection, reply.bytes, reply.readyAtMs,
                            reply.closeAfter ? QStringLiteral("disconnect after") : QString());
                PushBounded(m_replies, m_replyBytes, SentReply{connection, now, reply.bytes});
                // Must stay last in the loop, since the move may empty reply.bytes.
                out.push_back(std::move(reply));
            }
            if (persist && !m_stateFile.isEmpty()) {
                QString error;
                // A failed save is only logged; the replies to the command still go out.
                if (!SaveLocked(&error)) m_log.Event(now, connection, QStringLiteral("state-error"), error);
            }
            return;
        }
        case StreamEvent::Kind::PrintedData: {
            // The total counts all bytes, while the kept copy stops at its limit: with room for
            // 100 bytes and 300 arriving, the first 100 are kept and the total grows by 300.
            m_printedTotal += event.bytes.size();
            const qsizetype room = kMaxRecordedPrintBytes - m_printed.size();
            if (room > 0) m_printed.append(event.bytes.first(std::min(room, event.bytes.size())));
            m_log.Printed(now, connection, event.bytes);
            return;
        }
        case StreamEvent::Kind::FrameDropped:
            ++m_state.droppedFrameCount;
            m_log.Event(now, connection, QStringLiteral("frame-dropped"), QStringLiteral("%1 bytes").arg(event.value));
            return;
        case StreamEvent::Kind::FormFeed: {
            // The context needs a reply list, but a form feed is not a command: whatever lands in
            // this list is discarded.
            std::vector<ReplyChunk> none;
            CommandContext ctx{m_profile, m_state, m_faults.Plan(), now, none};
            ctx.PrintPage();
            return;
        }
        case StreamEvent::Kind::Reset: ++m_state.resetCount; return;
        case StreamEvent::Kind::PrintPosition:
            // The state keeps 16 bits, so 65537 would be stored as 1, while the log shows the full
            // value. Codes other than 1 and 2 are only logged.
            if (event.code == 1) m_state.printStartPosition = static_cast<std::uint16_t>(event.value);
            if (event.code == 2) m_state.cutPosition = static_cast<std::uint16_t>(event.value);
            m_log.Event(now, connection, QStringLiteral("print-position"),
                        QStringLiteral("function %1 = %2").arg(event.code).arg(event.value));
            return;
    }
}

bool VirtualPrinter::Dispatch(const QByteArray& body, std::int64_t now, std::vector<ReplyChunk>& replies, QString& note,
                              bool& persist) {
    CommandContext ctx{m_profile, m_state, m_faults.Plan(), now, replies};
    // The fixed commands come first; the menu's set heads cannot take them over.
    const bool understood = HandleDownloadCommand(body, ctx) || HandleValueCommand(body, ctx) ||
                            HandleMaintenanceCommand(body, ctx) || HandleAdjustmentCommand(body, ctx) ||
                            HandleInquiryCommand(body, ctx) || HandlePaperCommand(body, ctx) ||
                            HandleItemSet(body, ctx);
    note = ctx.note;
    persist = ctx.persist;
    return understood;
}

// No timer runs: a measurement due at 5000 is stored by the first Process call at 5000 or later,
// and until then State and ItemValue show the old value. Clearing the due time keeps later calls
// from overwriting a value set since.
void VirtualPrinter::SettleTimedWork(std::int64_t now) {
    if (m_state.measurementReadyAtMs && now >= *m_state.measurementReadyAtMs) {
        m_state.values[kMeasuredPageLengthId] = m_profile.passbookPageLength;
        m_state.measurementReadyAtMs.reset();
    }
}

// A missing ink box takes precedence over an empty one.
std::uint8_t VirtualPrinter::IdleStatus() const {
    if (!m_state.inkBoxPresent) return status_byte::kNoInkBox;
    if (m_state.inkLevelPercent <= 0) return status_byte::kInkEmpty;
    return status_byte::kReady;
}

std::uint8_t VirtualPrinter::StatusByte() const {
    std::lock_guard lock(m_mutex);
    // The busy fault hides whatever the state would report.
    if (m_faults.Plan().busy) return status_byte::kBusy;
    return m_state.status.Current(m_clock.NowMs(), IdleStatus());
}

// The three texts are filled in by one arg call, so a "%2" inside the maker's name is not replaced
// in turn. Only the const profile is read, hence no lock.
QString VirtualPrinter::DeviceIdText() const {
    return QStringLiteral("MFG:%1;MDL:%2;CMD:ESC/P,QYCMD;CLS:PRINTER;DES:%1 %2;SN:%3;")
        .arg(m_profile.maker, m_profile.model, m_profile.serial);
}

QByteArray VirtualPrinter::DeviceId() const {
    // The 16-bit length includes its own two bytes, which leaves 65533 for the text. A text of 60
    // characters gets length 62, sent as 00 3E.
    const QByteArray text = DeviceIdText().toLatin1().left(0xFFFF - 2);
    QByteArray out;
    const auto length = static_cast<std::uint32_t>(text.size() + 2);
    out.append(static_cast<char>(length >> 8));
    out.append(static_cast<char>(length & 0xFF));
    out.append(text);
    return out;
}

bool VirtualPrinter::OpenLog(const QString& path, QString* error) {
    std::lock_guard lock(m_mutex);
    return m_log.Open(path, error);
}

bool VirtualPrinter::UseStateFile(const QString& path, QString* error) {
    std::lock_guard lock(m_mutex);
    if (QFileInfo::exists(path)) {
        std::int64_t offset = 0;
        // Loading goes into a copy, so a failed load leaves the state as it was. m_stateFile stays
        // unset as well, and later saves do not overwrite the file that could not be read.
        PrinterState loaded = m_state;
        if (!StateFile::Load(path, loaded, offset, error)) return false;
        m_state = std::move(loaded);
        // The file holds the distance to the computer's time, not a time of day: with an offset of
        // -60 the printer clock resumes one minute behind the host.
        m_state.clockBaseSeconds = HostLocalSeconds() + offset;
        m_state.clockBaseAtMs = m_clock.NowMs();
    }
    // A file that does not exist yet is no error; the first save creates it.
    m_stateFile = path;
    return true;
}

bool VirtualPrinter::SaveState(QString* error) {
    std::lock_guard lock(m_mutex);
    return m_stateFile.isEmpty() || SaveLocked(error);
}

bool VirtualPrinter::SaveLocked(QString* error) {
    return StateFile::Save(m_stateFile, m_state, ClockOffsetLocked(m_clock.NowMs()), error);
}

// Printer time minus host time, in whole seconds. With base 5000 taken at 2000 ms, now at 12000 ms
// and the host at 5007, the printer shows 5010 and the offset is 3.
std::int64_t VirtualPrinter::ClockOffsetLocked(std::int64_t now) const {
    return m_state.clockBaseSeconds + (now - m_state.clockBaseAtMs) / 1000 - HostLocalSeconds();
}

void VirtualPrinter::SetFaults(const FaultPlan& plan) {
    std::lock_guard lock(m_mutex);
    m_faults.SetPlan(plan);
    // Connection 0 marks an event of no connection, as real ids start at 1.
    m_log.Event(m_clock.NowMs(), 0, QStringLiteral("faults"), plan.Describe());
}

FaultPlan VirtualPrinter::Faults() const {
    std::lock_guard lock(m_mutex);
    return m_faults.Plan();
}

int VirtualPrinter::FaultedReplyCount() const {
    std::lock_guard lock(m_mutex);
    return m_faults.AppliedCount();
}

PrinterState VirtualPrinter::State() const {
    std::lock_guard lock(m_mutex);
    return m_state;
}

// Empty when no value is stored under the id, which differs from a stored 0.
std::optional<std::int32_t> VirtualPrinter::ItemValue(std::uint8_t id) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_state.values.find(id);
    if (it == m_state.values.end()) return std::nullopt;
    return it->second;
}

std::vector<ReceivedFrame> VirtualPrinter::Frames() const {
    std::lock_guard lock(m_mutex);
    return {m_frames.begin(), m_frames.end()};
}

std::vector<SentReply> VirtualPrinter::Replies() const {
    std::lock_guard lock(m_mutex);
    return {m_replies.begin(), m_replies.end()};
}

QByteArray VirtualPrinter::PrintedData() const {
    std::lock_guard lock(m_mutex);
    return m_printed;
}

std::int64_t VirtualPrinter::PrintedByteCount() const {
    std::lock_guard lock(m_mutex);
    return m_printedTotal;
}

std::int64_t VirtualPrinter::PrinterClockSeconds() const {
    std::lock_guard lock(m_mutex);
    return m_state.clockBaseSeconds + (m_clock.NowMs() - m_state.clockBaseAtMs) / 1000;
}

// The byte totals must be reset along with their lists, or PushBounded would evict too early and
// could reach for the front of an empty list. Connection ids and write numbers carry on.
void VirtualPrinter::ClearRecords() {
    std::lock_guard lock(m_mutex);
    m_frames.clear();
    m_replies.clear();
    m_frameBytes = 0;
    m_replyBytes = 0;
    m_printed.clear();
    m_printedTotal = 0;
}

// The callback runs under the lock: it must not call the printer's locking methods, nor keep the
// reference for later. The change is not saved by itself.
void VirtualPrinter::Modify(const std::function<void(PrinterState&)>& change) {
    std::lock_guard lock(m_mutex);
    change(m_state);
}

}  // namespace ps::emu
