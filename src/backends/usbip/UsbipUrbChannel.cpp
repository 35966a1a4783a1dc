/*
 * Speaks the client side of USB/IP over a UsbipSocket. Listing devices uses a connection that is
 * closed on return, while a successful import keeps its connection and passes it to the channel
 * for the transfers. Control, BulkOut and BulkIn take the mutex, build a header with a fresh
 * sequence number and go through Submit, which sends it and reads one reply, or passes to Unlink
 * when none came in time. The private helpers expect the mutex to be held already. Once Break has
 * run, the position in the byte stream can no longer be relied on, so the channel is not used
 * again and a new import is needed.
 */
#include "backends/usbip/UsbipUrbChannel.h"

#include "base/Diag.h"

#include <QtEndian>

#include <algorithm>

namespace ps {

using namespace usbip;

namespace {

// What must be a predicate that continues the sentence after the server's address, such as "did
// not take a transfer (done in part)". Both arguments go into one arg call, so a percent sign in
// the first is not taken for a placeholder of the second.
QString Failure(const UsbipServerAddress& server, const QString& what) {
    return QStringLiteral("The USB/IP server %1 %2.").arg(server.Text(), what);
}

}  // namespace

std::optional<std::vector<DeviceRecord>> UsbipListDevices(const UsbipServerAddress& server, Clock& clock,
                                                          QString* error) {
    const auto fail = [&](const QString& what) -> std::optional<std::vector<DeviceRecord>> {
        if (error) *error = Failure(server, what);
        return std::nullopt;
    };
    const std::unique_ptr<UsbipSocket> socket =
        UsbipSocket::Connect(server, clock, UsbipUrbChannel::kManagementTimeoutMs, error);
    // Connect has already written its own message to *error, which must not be replaced here.
    if (!socket) return std::nullopt;
    // Connecting had its own 5000 ms; the request and the whole reply share another 5000 ms,
    // however many devices are listed.
    const std::int64_t deadline = clock.NowMs() + UsbipUrbChannel::kManagementTimeoutMs;
    if (const auto w = socket->Send(EncodeDevlistRequest(), deadline); w != UsbipSocket::Wait::Done)
        return fail(QStringLiteral("did not take the device list request (%1)").arg(QLatin1String(WaitText(w))));
    // Read the reply part by part as its counts say; the decoder checks every count first.
    QByteArray reply;
    std::vector<DeviceRecord> devices;
    const auto receive = [&](qsizetype n) {
        const auto w = socket->Receive(n, reply, deadline);
        if (w != UsbipSocket::Wait::Done && error)
            *error = Failure(server, QStringLiteral("sent no whole device list (%1)").arg(QLatin1String(WaitText(w))));
        return w == UsbipSocket::Wait::Done;
    };
    // The fixed header and the four-byte device count. This much is enough to reject a malformed
    // reply before the count is used as a loop bound.
    if (!receive(kOpHeaderSize + 4)) return std::nullopt;
    if (DecodeDevlistReply(reply, devices) == Parse::Malformed)
        return fail(QStringLiteral("sent a device list that is not USB/IP"));
    const std::uint32_t count = qFromBigEndian<quint32>(reply.constData() + kOpHeaderSize);
    for (std::uint32_t n = 0; n < count; ++n) {
        if (!receive(kDeviceRecordSize)) return std::nullopt;
        DeviceRecord record;
        // The record just appended is decoded only to learn its interface count, which gives the
        // size of the next read. Two devices with 1 and 3 interfaces are read as record, 1
        // interface, record, 3 interfaces.
        if (DecodeDeviceRecord(QByteArrayView(reply).last(kDeviceRecordSize), record) != Parse::Complete)
            return fail(QStringLiteral("sent a device list that is not USB/IP"));
        if (record.numInterfaces > 0 && !receive(qsizetype{record.numInterfaces} * kInterfaceRecordSize))
            return std::nullopt;
    }
    // The reply is now whole, so anything but Complete, NeedMore included, means that its parts do
    // not agree.
    if (DecodeDevlistReply(reply, devices) != Parse::Complete)
        return fail(QStringLiteral("sent a device list that is not USB/IP"));
    return devices;
}

std::unique_ptr<UsbipUrbChannel> UsbipUrbChannel::Import(const UsbipServerAddress& server, const QByteArray& busId,
                                                         Clock& clock, QString* error, bool* busy) {
    // Cleared first, so that the early returns below do not leave a stale value with the caller.
    if (busy) *busy = false;
    const auto fail = [&](const QString& what) -> std::unique_ptr<UsbipUrbChannel> {
        if (error) *error = Failure(server, what);
        return nullptr;
    };
    std::unique_ptr<UsbipSocket> socket = UsbipSocket::Connect(server, clock, kManagementTimeoutMs, error);
    if (!socket) return nullptr;
    const std::int64_t deadline = clock.NowMs() + kManagementTimeoutMs;
    if (const auto w = socket->Send(EncodeImportRequest(busId), deadline); w != UsbipSocket::Wait::Done)
        return fail(QStringLiteral("did not take the import request (%1)").arg(QLatin1String(WaitText(w))));
    QByteArray reply;
    if (const auto w = socket->Receive(kOpHeaderSize, reply, deadline); w != UsbipSocket::Wait::Done)
        return fail(QStringLiteral("did not answer the import of %1 (%2)")
                        .arg(QString::fromLatin1(busId), QLatin1String(WaitText(w))));
    std::uint32_t status = 0;
    DeviceRecord device;
    // Decoded from the header alone first, because a refusal may end there: waiting for a device
    // record as well would turn the server's refusal into a time-out. NeedMore means that the
    // record follows.
    Parse p = DecodeImportReply(reply, status, device);
    if (p == Parse::NeedMore) {
        if (const auto w = socket->Receive(kDeviceRecordSize, reply, deadline); w != UsbipSocket::Wait::Done)
            return fail(QStringLiteral("did not answer the import of %1 (%2)")
                            .arg(QString::fromLatin1(busId), QLatin1String(WaitText(w))));
        p = DecodeImportReply(reply, status, device);
    }
    if (p != Parse::Complete)
        return fail(QStringLiteral("answered the import of %1 with something that is not USB/IP")
                        .arg(QString::fromLatin1(busId)));
    // Set before the refusal returns, so the caller can tell a device held by another importer
    // from other refusals.
    if (busy) *busy = status == kStatusBusy;
    if (status != kStatusOk)
        return fail(QStringLiteral("refused to hand over the printer %1: %2")
                        .arg(QString::fromLatin1(busId), OpStatusText(status)));
    // An accepted import of a different device must not be used: the transfers would go to the
    // wrong one.
    if (device.busId != busId)
        return fail(QStringLiteral("handed over %1 instead of %2")
                        .arg(QString::fromLatin1(device.busId), QString::fromLatin1(busId)));
    // The device id in the reply's record goes into each later URB header, and the URBs travel on
    // this same connection.
    return std::unique_ptr<UsbipUrbChannel>(new UsbipUrbChannel(std::move(socket), std::move(device)));
}

UsbipUrbChannel::UsbipUrbChannel(std::unique_ptr<UsbipSocket> socket, DeviceRecord device)
    : m_socket(std::move(socket)), m_device(std::move(device)) {}

// Takes the same mutex as the transfers, so a call made during one waits until it has ended.
bool UsbipUrbChannel::Broken() const {
    std::lock_guard lock(m_mutex);
    return m_broken;
}

QString UsbipUrbChannel::LastError() const {
    std::lock_guard lock(m_mutex);
    return m_lastError;
}

// Called with the mutex held and must not lock it again, as std::mutex is not recursive. The empty
// result has the status Failed, so callers can return it directly.
UrbResult UsbipUrbChannel::Break(const QString& why) {
    m_broken = true;
    m_lastError = Failure(m_socket->Server(), why);
    DiagError(m_lastError);
    return {};
}

// Reads one message and leaves the stream at the start of the next when it returns Complete.
// NothingInTime also leaves it at a message boundary, which is what lets Submit send an unlink and
// go on; after Incomplete or Malformed the boundary is lost.
UsbipUrbChannel::ReplyRead UsbipUrbChannel::ReadReply(UrbHeader& header, QByteArray& payload,
                                                      std::uint32_t requestDirection, std::int64_t deadlineMs,
                                                      UsbipSocket::Wait& wait) {
    QByteArray bytes;
    wait = m_socket->Receive(kUrbHeaderSize, bytes, deadlineMs);
    if (wait == UsbipSocket::Wait::TimedOut && bytes.isEmpty()) return ReplyRead::NothingInTime;
    // A message that has begun is read whole: once its first bytes are here, the rest gets the
    // management time-out, not the transfer's (a reply is never cut in two).
    const std::int64_t restDeadline = std::max(deadlineMs, m_socket->GetClock().NowMs() + kManagementTimeoutMs);
    // Receive kept the part that came: with 20 bytes of the header here, only the other
    // kUrbHeaderSize - 20 are asked for.
    if (wait == UsbipSocket::Wait::TimedOut)
        wait = m_socket->Receive(kUrbHeaderSize - bytes.size(), bytes, restDeadline);
    if (wait != UsbipSocket::Wait::Done) return ReplyRead::Incomplete;
    const Parse p = DecodeUrbHeader(bytes, header);
    if (p != Parse::Complete || (header.command != kRetSubmit && header.command != kRetUnlink))
        return ReplyRead::Malformed;
    payload.clear();
    // The payload size depends on the direction of the request, which the caller has to supply; a
    // wrong size would make the next header start in the wrong place.
    const qsizetype size = UrbPayloadSize(header, requestDirection);
    if (size > 0) wait = m_socket->Receive(size, payload, restDeadline);
    return wait == UsbipSocket::Wait::Done ? ReplyRead::Complete : ReplyRead::Incomplete;
}

// A result other than Ok does not by itself mean a broken channel: a stall, a failed status or a
// cancelled transfer leaves it usable.
UrbResult UsbipUrbChannel::Submit(const UrbHeader& header, QByteArrayView outData, int timeoutMs) {
    if (m_broken) return {};
    Clock& clock = m_socket->GetClock();
    // Covers sending and the wait for the reply together; a time-out of zero or less becomes 1 ms.
    const std::int64_t deadline = clock.NowMs() + std::max(timeoutMs, 1);
    // A send that stops may have left half a message on the wire, after which an unlink could not
    // be understood, so even a time-out breaks the channel here.
    if (const auto w = m_socket->Send(EncodeUrbHeader(header) + outData.toByteArray(), deadline);
        w != UsbipSocket::Wait::Done)
        return Break(QStringLiteral("did not take a transfer (%1)").arg(QLatin1String(WaitText(w))));

    UrbHeader reply;
    QByteArray payload;
    UsbipSocket::Wait wait = UsbipSocket::Wait::Done;
    const ReplyRead got = ReadReply(reply, payload, header.direction, deadline, wait);
    if (got == ReplyRead::NothingInTime) return Unlink(header.seqnum);
    if (got == ReplyRead::Incomplete)
        return Break(QStringLiteral("broke off a transfer (%1)").arg(QLatin1String(WaitText(wait))));
    if (got == ReplyRead::Malformed) return Break(QStringLiteral("sent something that is not a USB/IP reply"));
    // With one transfer at a time, the next reply can only belong to this request; another
    // sequence number means that the two sides are out of step.
    if (reply.command != kRetSubmit || reply.seqnum != header.seqnum)
        return Break(QStringLiteral("answered a transfer it was not asked for (sequence number %1)").arg(reply.seqnum));
    // Shorter replies are normal: for a request of 512 bytes, 64 are accepted and reported in
    // actualLength, while 513 break the channel.
    if (reply.length > header.length) return Break(QStringLiteral("sent a reply longer than the transfer asked for"));

    UrbResult result;
    result.actualLength = reply.length;
    result.data = payload;
    switch (reply.Status()) {
        case kUrbOk: result.status = UrbResult::Status::Ok; break;
        case kUrbStall: result.status = UrbResult::Status::Stalled; break;
        default:
            // The server delivered a well-formed reply about a failed transfer, so the text is
            // kept for LastError but m_broken stays false.
            result.status = UrbResult::Status::Failed;
            m_lastError = Failure(m_socket->Server(),
                                  QStringLiteral("reported a failed transfer (status %1)").arg(reply.Status()));
            break;
    }
    return result;
}

// Ends with TimedOut, or with Ok when the transfer's data came late after all. If transfer 7 runs
// out of time, the unlink is 8: a RET_UNLINK for 8 alone gives TimedOut, and a successful
// RET_SUBMIT for 7 before it gives Ok.
UrbResult UsbipUrbChannel::Unlink(std::uint32_t seqnum) {
    Clock& clock = m_socket->GetClock();
    // A new allowance that starts now, since the transfer's own deadline has passed; it covers all
    // passes of the loop below.
    const std::int64_t deadline = clock.NowMs() + kUnlinkTimeoutMs;
    const UrbHeader unlink = UnlinkHeader(NextSeqnum(), m_device.DevId(), seqnum);
    if (const auto w = m_socket->Send(EncodeUrbHeader(unlink), deadline); w != UsbipSocket::Wait::Done)
        return Break(QStringLiteral("did not take the cancel of a transfer that ran out of time (%1)")
                         .arg(QLatin1String(WaitText(w))));
    // The URB may have completed meanwhile: its RET_SUBMIT then comes before the RET_UNLINK,
    // and its data count (it arrived, just late).
    UrbResult late{UrbResult::Status::TimedOut, {}, 0};
    for (;;) {
        UrbHeader reply;
        QByteArray payload;
        UsbipSocket::Wait wait = UsbipSocket::Wait::Done;
        const ReplyRead got = ReadReply(reply, payload, kDirIn, deadline, wait);
        // Without the answer to the unlink, a late reply could still turn up and be read as the
        // answer to the next transfer, so silence also breaks the channel.
        if (got == ReplyRead::NothingInTime || got == ReplyRead::Incomplete)
            return Break(
                QStringLiteral("did not answer the cancel of a transfer (%1)").arg(QLatin1String(WaitText(wait))));
        if (got == ReplyRead::Malformed) return Break(QStringLiteral("sent something that is not a USB/IP reply"));
        if (reply.command == kRetUnlink && reply.seqnum == unlink.seqnum) return late;
        // The loop goes on after a late reply, because the RET_UNLINK is still due and has to be
        // taken off the stream. Once a late success is stored, a second reply for the same
        // transfer falls through to Break.
        if (reply.command == kRetSubmit && reply.seqnum == seqnum && late.status == UrbResult::Status::TimedOut) {
            if (reply.Status() == kUrbOk) late = {UrbResult::Status::Ok, payload, reply.length};
            continue;
        }
        return Break(QStringLiteral("answered a transfer it was not asked for (sequence number %1)").arg(reply.seqnum));
    }
}

UrbResult UsbipUrbChannel::Control(const SetupPacket& setup, int timeoutMs) {
    std::lock_guard lock(m_mutex);
    // An IN request of length 0 has no data to return and is sent as OUT with length 0.
    const std::uint32_t direction = setup.IsIn() && setup.length > 0 ? kDirIn : kDirOut;
    // Our control requests carry no OUT data stage.
    const UrbHeader header =
        SubmitHeader(NextSeqnum(), m_device.DevId(), direction, 0, direction == kDirIn ? setup.length : 0, setup);
    return Submit(header, {}, timeoutMs);
}

UrbResult UsbipUrbChannel::BulkOut(std::uint8_t endpoint, QByteArrayView data, int timeoutMs) {
    std::lock_guard lock(m_mutex);
    // Refused before a sequence number is used or a byte is sent, so the channel stays usable.
    if (data.size() > qsizetype{kMaxTransferBytes}) return {};
    const UrbHeader header =
        SubmitHeader(NextSeqnum(), m_device.DevId(), kDirOut, endpoint & 0x0F, static_cast<std::uint32_t>(data.size()));
    return Submit(header, data, timeoutMs);
}

UrbResult UsbipUrbChannel::BulkIn(std::uint8_t endpoint, std::uint32_t length, int timeoutMs) {
    std::lock_guard lock(m_mutex);
    if (length > kMaxTransferBytes) return {};
    // The mask keeps the endpoint number and drops the direction bit, which the header carries
    // separately: 0x81 becomes endpoint 1 with kDirIn.
    const UrbHeader header = SubmitHeader(NextSeqnum(), m_device.DevId(), kDirIn, endpoint & 0x0F, length);
    return Submit(header, {}, timeoutMs);
}

}  // namespace ps
