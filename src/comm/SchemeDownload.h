#pragma once

// Fetching the menu of a version-1 printer: a model query answered with the CRC-32 of our
// challenge and the model name, then the file request whose reply carries a zlib-compressed
// menu image (4A 5A 01 00, uncompressed size, 8 bytes, zlib data). The menu is stored as the
// per-printer ".DAT" file, whole or not at all. USB printers are reached through the read/write
// worker, printers on every other port through the driver data channel.

#include "comm/PrinterAnswer.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace ps {

struct AppContext;

// Largest menu the program accepts from a printer (announced file length and declared
// uncompressed size are checked against it before anything is allocated).
inline constexpr std::uint32_t kMaxMenuFileBytes = 16 * 1024 * 1024;

// The 8 challenge bytes of the model query; a fresh random set each call unless a test fixes it.
QByteArray MakeModelChallenge();

// The model query with this challenge, as command text.
QString ModelQueryCommand(const QByteArray& challenge);

// The menu file path of the command-line printer: printer file stem + ".DAT".
QString PrinterMenuFile(const AppContext& context);

// The model query alone: the model the printer reports (also recorded in the program INI file
// under PrinterInfo/PrinterName); WrongReply when it did not answer with the challenge's CRC-32,
// ShortReply when the reply ends inside the name.
PrinterAnswer<QString> AskPrinterModel(AppContext& context, const QByteArray& challenge);

// The file request alone, for a printer that has just answered the model query: the menu it
// carries, stored as the per-printer ".DAT" file. Delivered when the file was written; a file that
// cannot be written is NotDelivered with the reason as detail.
Delivery FetchPrinterMenuFile(AppContext& context);

// The model query and the file request: the printer's menu as the per-printer ".DAT" file.
Delivery GetPrinterMenuResources(AppContext& context);
Delivery GetPrinterMenuResources(AppContext& context, const QByteArray& challenge);

// The model name in a model-query reply: found after the CRC-32 of the challenge (least
// significant byte first), 2 bytes further its length, then at most 32 bytes up to the first
// zero. nullopt when the reply does not hold the CRC.
std::optional<QString> ModelNameFromReply(QByteArrayView reply, QByteArrayView challenge);
// Whether the reply ends before the model name its length byte announces.
bool ModelNameIsCut(QByteArrayView reply, QByteArrayView challenge);

// What a file-request reply says: the header frame 1B 1D 1E 06 03 with the file length (LE32),
// then two bytes, then, when the reply holds the whole file, the file up to the reply's last
// byte.
struct FileReply {
    enum class Kind {
        NoFrame,            // no header frame, or one cut off before its length
        TooLong,            // the length is over kMaxMenuFileBytes
        FollowsSeparately,  // the reply is shorter than the file: it comes in a read of its own
        Empty,              // the printer holds no menu file
        Cut,                // the reply ends inside the frame
        Inline,             // data holds the file
    };
    Kind kind = Kind::NoFrame;
    std::uint32_t fileLength = 0;
    QByteArray data;
};
FileReply ParseFileReply(QByteArrayView reply);

// Inflates a menu image that starts with 4A 5A 01 00; empty with a message in error when the
// header, the declared size or the zlib stream is wrong.
QByteArray InflateMenuImage(QByteArrayView image, QString* error);

}  // namespace ps
