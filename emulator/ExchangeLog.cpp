/*
 * Writes the exchange log as compact JSON, one object per line. Open creates or empties the file,
 * and the public methods each shape one kind of entry and pass it to Write, which builds the
 * object. While no file is open they do nothing, so callers need not ask first.
 */
#include "emulator/ExchangeLog.h"

#include "emulator/ByteCodec.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace ps::emu {

bool ExchangeLog::Open(const QString& path, QString* error) {
    OutputOpening opening;
    opening.create = true;
    opening.truncate = true;
    m_file = OutputDescriptor::Open(path, opening, error);
    return m_file != nullptr;
}

// The hex shows the framed bytes, and the length adds six bytes of framing to the body.
void ExchangeLog::Frame(std::int64_t t, int conn, QByteArrayView body, const QString& note) {
    if (IsOpen()) Write(t, conn, "in", QStringLiteral("frame"), Framed(body), body.size() + 6, note);
}

void ExchangeLog::Printed(std::int64_t t, int conn, QByteArrayView bytes) {
    // Only the hex is capped: a run of 1000 bytes logs the first 256 and still reports length
    // 1000.
    if (IsOpen())
        Write(t, conn, "in", QStringLiteral("printed"), bytes.first(std::min(bytes.size(), kMaxPrintedHex)),
              bytes.size(), {});
}

void ExchangeLog::Reply(std::int64_t t, int conn, QByteArrayView bytes, std::int64_t readyAt, const QString& note) {
    if (IsOpen()) Write(t, conn, "out", QStringLiteral("reply"), bytes, bytes.size(), note, readyAt);
}

void ExchangeLog::Event(std::int64_t t, int conn, const QString& type, const QString& note) {
    // Length -1 tells Write to leave out both hex and length.
    if (IsOpen()) Write(t, conn, "-", type, {}, -1, note);
}

void ExchangeLog::Write(std::int64_t t, int conn, const char* dir, const QString& type, QByteArrayView bytes,
                        qsizetype length, const QString& note, std::int64_t readyAt) {
    QJsonObject obj;
    obj.insert(QStringLiteral("t"), static_cast<double>(t));
    obj.insert(QStringLiteral("conn"), conn);
    obj.insert(QStringLiteral("dir"), QLatin1String(dir));
    obj.insert(QStringLiteral("type"), type);
    if (length >= 0) {
        obj.insert(QStringLiteral("hex"), ToHexText(bytes));
        obj.insert(QStringLiteral("length"), static_cast<double>(length));
    }
    // Present only for a reply that becomes readable at another time than t.
    if (readyAt >= 0 && readyAt != t) obj.insert(QStringLiteral("readyAt"), static_cast<double>(readyAt));
    if (!note.isEmpty()) obj.insert(QStringLiteral("note"), note);
    // A line that cannot be written (a full disk, a reader gone) is lost; the printer goes on.
    m_file->WriteAll(QJsonDocument(obj).toJson(QJsonDocument::Compact) + '\n', nullptr);
}

}  // namespace ps::emu
