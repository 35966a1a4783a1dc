#include "base/ExchangeLog.h"

#include "base/OutputDescriptor.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>

namespace ps {

namespace {

void ToStandardError(const QString& text) {
    const QString program = QCoreApplication::instance() ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                                                         : QStringLiteral("printer-settings");
    const QByteArray line = (program + QStringLiteral(": ") + text + QLatin1Char('\n')).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}

}  // namespace

QString ExchangeOutcomeName(ExchangeOutcome outcome) {
    switch (outcome) {
        case ExchangeOutcome::Reply: return QStringLiteral("reply");
        case ExchangeOutcome::NoReply: return QStringLiteral("no reply");
        case ExchangeOutcome::Refused: return QStringLiteral("refused");
        case ExchangeOutcome::TimeOut: return QStringLiteral("time-out");
        case ExchangeOutcome::WrongReply: return QStringLiteral("wrong reply");
        case ExchangeOutcome::ShortReply: return QStringLiteral("short reply");
        case ExchangeOutcome::Stale: return QStringLiteral("stale");
    }
    return {};
}

// With 250 bytes held and 10 more arriving, length becomes 260 while the room of 6 takes the first
// 6; from then on bytes are counted but not kept.
void LoggedBytes::Append(QByteArrayView bytes) {
    length += bytes.size();
    const qsizetype room = kMaxHexBytes - head.size();
    if (room > 0) head.append(bytes.first(std::min(room, bytes.size())));
}

QString LoggedHex(QByteArrayView bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    QString out;
    out.reserve(bytes.size() * 3);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i > 0) out.append(u' ');
        // A plain char may be signed, and a byte such as 0x9B would then give a negative index
        // after the shift.
        const auto b = static_cast<unsigned char>(bytes[i]);
        out.append(QLatin1Char(digits[b >> 4]));
        out.append(QLatin1Char(digits[b & 0x0F]));
    }
    return out;
}

QByteArray ExchangeLogLine(const ExchangeRecord& record, std::int64_t epochMs) {
    QJsonObject line;
    line.insert(QStringLiteral("t"), static_cast<double>(epochMs));
    line.insert(QStringLiteral("printer"), record.printer);
    line.insert(QStringLiteral("port"), record.port);
    line.insert(QStringLiteral("route"), record.route);
    line.insert(QStringLiteral("hex"), LoggedHex(record.sent.head));
    line.insert(QStringLiteral("length"), static_cast<double>(record.sent.length));
    line.insert(QStringLiteral("replyHex"), LoggedHex(record.received.head));
    line.insert(QStringLiteral("replyLength"), static_cast<double>(record.received.length));
    line.insert(QStringLiteral("ms"), static_cast<double>(record.ms));
    line.insert(QStringLiteral("outcome"), ExchangeOutcomeName(record.outcome));
    if (!record.note.isEmpty()) line.insert(QStringLiteral("note"), record.note);
    // The JSON text escapes line breaks inside strings, so the added newline is the sole one and a
    // record stays on one line.
    return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

// Calling an empty std::function throws, so a missing reporter is replaced here and Report can
// call it unchecked.
ExchangeLog::ExchangeLog(Reporter reporter) : m_reporter(reporter ? std::move(reporter) : Reporter(ToStandardError)) {}

ExchangeLog::~ExchangeLog() = default;

bool ExchangeLog::Open(const QString& path) {
    std::unique_lock lock(m_mutex);
    m_open = false;
    m_file.reset();
    m_path = path;
    m_reported = false;
    // Each line goes out in one write, appended whole even beside another process. Neither the
    // open nor a write ever waits: a FIFO without a reader is refused, and one whose reader does
    // not keep up ends the log, not the work.
    OutputOpening opening;
    opening.append = true;
    opening.create = true;
    opening.nonBlockingWrites = true;
    QString why;
    std::unique_ptr<OutputDescriptor> file = OutputDescriptor::Open(path, opening, &why);
    // A file that was there already may be readable by others: it becomes the user's alone (a
    // device or a pipe, /dev/stderr say, is left as it is).
    if (file && !file->NarrowToOwner(&why)) file.reset();
    if (!file) {
        lock.unlock();
        Report(
            QStringLiteral("the exchange log %1 cannot be written (%2); the exchanges are not logged").arg(path, why));
        return false;
    }
    m_file = std::move(file);
    m_open = true;
    return true;
}

void ExchangeLog::Close() {
    const std::lock_guard lock(m_mutex);
    m_open = false;
    m_file.reset();
}

QString ExchangeLog::Path() const {
    const std::lock_guard lock(m_mutex);
    return m_path;
}

void ExchangeLog::Write(const ExchangeRecord& record) {
    if (!IsOpen()) return;
    const QByteArray line = ExchangeLogLine(record, QDateTime::currentMSecsSinceEpoch());
    std::unique_lock lock(m_mutex);
    QString why;
    if (!m_file || m_file->WriteAll(line, &why)) return;
    // A full disk, a file taken away, a reader gone: said once, and the work goes on without
    // the log.
    m_open = false;
    m_file.reset();
    const QString path = m_path;
    lock.unlock();
    Report(QStringLiteral("the exchange log %1 cannot be written (%2); the exchanges are no longer logged")
               .arg(path, why));
}

void ExchangeLog::Report(const QString& text) {
    {
        // Test and set share one lock so that two failing threads give one report. The reporter
        // runs after the lock is released and may therefore call Path or Open.
        const std::lock_guard lock(m_mutex);
        if (m_reported) return;
        m_reported = true;
    }
    m_reporter(text);
}

}  // namespace ps
