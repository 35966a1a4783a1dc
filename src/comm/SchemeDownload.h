#pragma once

// Fetching the menu of a version-1 printer: a model query answered with the CRC-32 of our
// challenge and the model name, then the file request whose reply carries a zlib-compressed
// menu image (4A 5A 01 00, uncompressed size, 8 bytes, zlib data). The menu is stored as the
// per-printer ".DAT" file, whole or not at all.

#include <QByteArray>
#include <QString>

#include <optional>

#include <cstdint>

namespace ps {

struct AppContext;

// Largest menu the program accepts from a printer (announced file length and declared
// uncompressed size are checked against it before anything is allocated).
inline constexpr std::uint32_t kMaxMenuFileBytes = 16 * 1024 * 1024;

// The 8 challenge bytes of the model query; a fresh random set each call unless a test fixes it.
QByteArray MakeModelChallenge();

// The model query with this challenge, as command text.
QString ModelQueryCommand(const QByteArray& challenge);
// The model name from a model query's reply: the text after the challenge's CRC-32, 2 bytes and
// a length byte (at most 32 bytes, up to the first zero); nullopt when the CRC is not there.
std::optional<QString> ModelFromQueryReply(QByteArrayView reply, const QByteArray& challenge);

// The menu file path of the command-line printer: printer file stem + ".DAT".
QString PrinterMenuFile(const AppContext& context);

bool GetPrinterMenuResources(AppContext& context);
bool GetPrinterMenuResources(AppContext& context, const QByteArray& challenge);

// Inflates a menu image that starts with 4A 5A 01 00; empty with a message in error when the
// header, the declared size or the zlib stream is wrong.
QByteArray InflateMenuImage(QByteArrayView image, QString* error);

}  // namespace ps
