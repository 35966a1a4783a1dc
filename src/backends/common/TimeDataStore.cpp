/*
 * Keeps a small byte value for a printer name in a file of its own under one folder. Get and Set
 * both go through FilePath, and so through FileNameFor, which makes names that differ only in case
 * share a file. The object holds just the folder path, so a value written by Set is also found by
 * another object on the same folder.
 */
#include "backends/common/TimeDataStore.h"

#include "base/WholeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <utility>

namespace ps {

namespace {

constexpr qsizetype kMaxEscapedLength = 96;
constexpr qsizetype kKeptPrefixLength = 64;
constexpr qsizetype kHashHexLength = 32;
const QString kSuffix = QStringLiteral(".timedata");

// '%' and '~' must stay out of this set: Escape and FileNameFor use them as markers, and a name
// containing them could otherwise take another name's file.
bool KeptAsIs(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
           c == '_';
}

QString Escape(const QByteArray& utf8) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        if (KeptAsIs(c)) {
            out += QLatin1Char(c);
        } else {
            // char may be signed: 0xC3 would then be negative and index outside kHex. As unsigned
            // it gives %C3.
            const auto byte = static_cast<unsigned char>(c);
            out += QLatin1Char('%');
            out += QLatin1Char(kHex[byte >> 4]);
            out += QLatin1Char(kHex[byte & 0x0F]);
        }
    }
    return out;
}

}  // namespace

TimeDataStore::TimeDataStore(QString folder) : m_folder(std::move(folder)) {}

QString TimeDataStore::FileNameFor(const QString& printerName) {
    const QByteArray utf8 = printerName.toCaseFolded().toUtf8();
    QString escaped = Escape(utf8);
    if (escaped.size() > kMaxEscapedLength) {
        // Cut before a "%XX" that would be split; '~' is escaped in short names, so a hashed
        // name never equals a short one.
        qsizetype cut = kKeptPrefixLength;
        // Seventeen "é" escape to 17 * 6 = 102 characters and are cut: position 63 holds a '%', so
        // cut drops from 64 to 63.
        while (cut > 0 &&
               (escaped.at(cut - 1) == QLatin1Char('%') || (cut > 1 && escaped.at(cut - 2) == QLatin1Char('%'))))
            --cut;
        const QByteArray hash = QCryptographicHash::hash(utf8, QCryptographicHash::Sha256).toHex().left(kHashHexLength);
        escaped = escaped.left(cut) + QLatin1Char('~') + QString::fromLatin1(hash);
    }
    return escaped + kSuffix;
}

QString TimeDataStore::FilePath(const QString& printerName) const {
    return m_folder + QLatin1Char('/') + FileNameFor(printerName);
}

std::optional<QByteArray> TimeDataStore::Get(const QString& printerName) const {
    if (printerName.isEmpty()) return std::nullopt;
    QFile file(FilePath(printerName));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // One byte more than allowed tells an oversized file from one of the maximum size.
    QByteArray data = file.read(kMaxTimeDataBytes + 1);
    if (data.size() > kMaxTimeDataBytes) return std::nullopt;
    // An empty file gives an empty value, not nullopt.
    return data;
}

bool TimeDataStore::Set(const QString& printerName, const QByteArray& data) const {
    if (printerName.isEmpty() || data.size() > kMaxTimeDataBytes) return false;
    if (!QDir().mkpath(m_folder)) return false;
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return ReplaceFileWhole(FilePath(printerName), data);
}

}  // namespace ps
