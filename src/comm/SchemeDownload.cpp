/*
 * Asks the printer for its model and then for its menu file, both through MenuExchange, which
 * picks the USB worker or the driver channel by port name. The model reply has to carry the CRC-32
 * of the challenge just sent, and in a full download the file is requested only after that. The
 * file arrives in the header's reply or in a second read, is inflated, and replaces the stored
 * menu only when its size is the one declared. Replies are judged by functions that take bytes
 * alone, and a reply refused here also goes to LogUnanswered.
 */
#include "comm/SchemeDownload.h"

#include "base/Diag.h"
#include "base/WholeFile.h"
#include "comm/AppContext.h"
#include "comm/DriverChannel.h"
#include "comm/SchemeExchange.h"
#include "menu/IniWriter.h"
#include "platform/PortKind.h"
#include "platform/Ui.h"
#include "protocol/Command.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>

#include <zlib.h>

namespace ps {
namespace {

constexpr std::int32_t kReplyBuffer = 32768;
const QByteArray kImageMagic("\x4A\x5A\x01\x00", 4);
const QByteArray kFileFrame("\x1B\x1D\x1E\x06\x03", 5);

// Shows the please-wait window for the whole download and always takes it down again.
class WaitScope {
public:
    explicit WaitScope(Ui& ui) : m_ui(ui) { m_ui.BeginWait(); }
    ~WaitScope() { m_ui.EndWait(); }
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;

private:
    Ui& m_ui;
};

// One exchange of the download with the command-line printer: through the worker on a USB
// port, through the driver data channel on every other port (the bytes are the same). An empty
// command only reads.
Delivery MenuExchange(AppContext& context, const QString& hex, QByteArray& reply, std::int32_t& replyLength,
                      bool resetFirst, std::int32_t extraTimeoutMs) {
    QString port;
    bool online = false;
    if (!GetPrinterPort(context, context.printerName, port, online)) return NoAnswer::Offline;
    // The online flag is not tested on this route because DoWriteAndReadPrinterByName asks the
    // spooler itself and refuses an offline printer. findHead stays off: the callers search the
    // reply for their own marks, the challenge's CRC-32 or the file header.
    if (IsUsbPortName(port))
        return DoWriteAndReadPrinterByName(
            context, context.printerName, WorkerHexToBytes(hex), reply, replyLength,
            {.resetFirst = resetFirst, .extraTimeoutMs = extraTimeoutMs, .findHead = false});
    if (!online) return NoAnswer::Offline;
    // The worker's own conversion: the driver gets the bytes the USB route would send.
    return DriverWriteAndRead(context, context.printerName, WorkerHexToBytes(hex), replyLength, reply);
}

// Model query: the reply holds the CRC-32 of the challenge, then 2 bytes, the name length and
// the name. The model is recorded in the program INI file.
PrinterAnswer<QString> QueryModel(AppContext& context, const QByteArray& challenge) {
    const TTagSections& globals = context.menu->GlobalInfos();
    QByteArray reply(kReplyBuffer, '\0');
    std::int32_t replyLength = kReplyBuffer;
    const Delivery exchanged = MenuExchange(context, ModelQueryCommand(challenge), reply, replyLength,
                                            globals.ClearBeforeReadMenu, MenuWaitMs(globals.WriteReadDelay));
    if (!exchanged) {
        DiagError(QStringLiteral("<0>不能從打印機獲取型號，直接退出函數！"));
        return exchanged.Failed<QString>();
    }
    const QByteArrayView received = DeliveredBytes(reply, replyLength);
    const std::optional<QString> model = ModelNameFromReply(received, challenge);
    if (!model) {
        DiagError(QStringLiteral("<0.2>從打印機返回的數據中找不到有效的CRC32值！"));
        LogUnanswered(context, NoAnswer::WrongReply, QStringLiteral("the model reply lacks the challenge's CRC-32"));
        return NoAnswer::WrongReply;
    }
    // ModelNameFromReply returns whatever part of the name arrived, so this test must come before
    // the name is recorded, or a truncated model would end up in the INI file.
    if (ModelNameIsCut(received, challenge)) {
        LogUnanswered(context, NoAnswer::ShortReply, QStringLiteral("the model reply ends inside the model name"));
        return NoAnswer::ShortReply;
    }
    WriteIniString(context.programIniFile, QStringLiteral("PrinterInfo"), QStringLiteral("PrinterName"), *model);
    return *model;
}

// File request: a header frame with the file length, and the file in the same reply or in a
// following read.
Delivery FetchFile(AppContext& context, const QString& menuFile) {
    const TTagSections& globals = context.menu->GlobalInfos();
    const auto unanswered = [&context](NoAnswer why, const QString& note) {
        LogUnanswered(context, why, note);
        return Delivery(why, note);
    };

    QByteArray reply(kReplyBuffer, '\0');
    std::int32_t replyLength = kReplyBuffer;
    if (const Delivery asked = MenuExchange(context, QStringLiteral("1B 1D 1E 06 03 1B 1D 1F"), reply, replyLength,
                                            false, static_cast<std::int32_t>(globals.ReadMenuDelay));
        !asked) {
        DiagError(QStringLiteral("<1>從打印機讀取不到數據！"));
        return asked;
    }
    // The parser needs nine bytes from the start of the frame, five of frame and four of length. A
    // reply of exactly eight bytes passes here and is then refused as having no header.
    if (replyLength < 8) {
        DiagError(QStringLiteral("<1>從打印機讀取的數據量不對！"));
        return unanswered(NoAnswer::ShortReply, QStringLiteral("the file request's reply is too short for its header"));
    }
    const QByteArrayView received(reply.constData(), std::min<qsizetype>(replyLength, reply.size()));
    const FileReply header = ParseFileReply(received);
    if (header.kind == FileReply::Kind::NoFrame) {
        DiagError(QStringLiteral("<1>從打印機返回的數據中找不到指令頭！"));
        return unanswered(NoAnswer::WrongReply, QStringLiteral("the file request's reply has no file header"));
    }
    if (header.kind == FileReply::Kind::TooLong) {
        DiagErrorFormat(QStringLiteral("<1>打印機報告的文件長度不合理：%d"), {header.fileLength});
        return unanswered(
            NoAnswer::WrongReply,
            QStringLiteral("the printer announces a menu of %1 bytes, which cannot be right").arg(header.fileLength));
    }
    const std::uint32_t fileLength = header.fileLength;
    QByteArray data;
    if (header.kind == FileReply::Kind::FollowsSeparately) {
        // The worker takes at most its 32 KB receive buffer; a longer file cannot arrive whole.
        QByteArray file(std::max<qsizetype>(fileLength, 1), '\0');
        std::int32_t fileRead = static_cast<std::int32_t>(fileLength);
        // The file request has already gone out, so this exchange must not send it again; hence
        // the empty command.
        if (const Delivery read = MenuExchange(context, QString(), file, fileRead, false, 10); !read) {
            DiagError(QStringLiteral("<2>取得文件長度後讀取文件失敗！"));
            return read;
        }
        if (fileRead != static_cast<std::int32_t>(fileLength)) {
            DiagErrorFormat(QStringLiteral("<2>讀取的文件長度（%d）與打印機報告的長度（%d）不符！"),
                            {fileRead, fileLength});
            return unanswered(NoAnswer::ShortReply,
                              QStringLiteral("the menu came with %1 of its %2 bytes").arg(fileRead).arg(fileLength));
        }
        data = file.left(fileLength);
    } else if (header.kind == FileReply::Kind::Empty) {
        DiagError(QStringLiteral("<3>從打印機取得文件長度为零，可能是打印机没有烧录菜单文件，程序退出！"));
        return unanswered(NoAnswer::WrongReply, QStringLiteral("the printer holds no menu file"));
    } else if (header.kind == FileReply::Kind::Inline) {
        data = header.data;
    } else {
        return unanswered(NoAnswer::ShortReply, QStringLiteral("the file request's reply ends inside its header"));
    }
    // The magic may stand anywhere in the data; bytes before it are dropped when the image is
    // sliced below.
    const qsizetype image = data.indexOf(kImageMagic);
    if (image < 0) {
        DiagErrorFormat(QStringLiteral("文件頭 4A 5A 01 00 不存在：%s"), {BytesToText(received.first(4))});
        return unanswered(NoAnswer::WrongReply, QStringLiteral("the printer's file is no menu image"));
    }
    QString error;
    const QByteArray menu = InflateMenuImage(QByteArrayView(data).sliced(image), &error);
    // Empty can only mean failure, because a declared size of zero is refused as well.
    if (menu.isEmpty()) {
        DiagError(error);
        return unanswered(NoAnswer::WrongReply, error);
    }
    // The menu replaces the old one whole, synced to disk: a crash or a full disk leaves the old
    // menu, never half of one.
    QString writeError;
    if (!ReplaceFileWhole(menuFile, menu, &writeError)) {
        DiagErrorFormat(QStringLiteral("Cannot write %s: %s"), {menuFile, writeError});
        // The printer answered; the menu could not be kept here.
        return {NoAnswer::NotDelivered, QStringLiteral("%1 cannot be written: %2").arg(menuFile, writeError)};
    }
    return Delivered{};
}

// Runs the two steps in order. A failed model query ends the download with its own reason, before
// the file is requested and before the stored menu is touched.
Delivery Download(AppContext& context, const QByteArray& challenge, const QString& menuFile) {
    const PrinterAnswer<QString> model = QueryModel(context, challenge);
    if (!model) return model.Failed<Delivered>();
    return FetchFile(context, menuFile);
}

}  // namespace

// Random bytes make the expected CRC-32 differ in practice from one query to the next, so a reply
// left over from an earlier query is not taken for the current one.
QByteArray MakeModelChallenge() {
    QByteArray challenge(8, '\0');
    for (char& c : challenge) c = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return challenge;
}

QString ModelQueryCommand(const QByteArray& challenge) {
    return QStringLiteral("1B 1D 1E 04 0F 08 ") + BytesToText(challenge) + QStringLiteral(" 1B 1D 1F");
}

// With an empty stem this would be a bare ".DAT", so the callers here test the stem before they
// use the path.
QString PrinterMenuFile(const AppContext& context) {
    return context.printerFileStem + QStringLiteral(".DAT");
}

// Counted from the CRC, the length byte is at offset 6 and the name starts at 7. For a 20-byte
// reply with the CRC at 0 and a length of 5, min(5, 13, 32) copies 5 bytes. A length larger than
// what arrived copies only what is there, and a reply that stops before the length byte gives an
// empty name, not nullopt.
std::optional<QString> ModelNameFromReply(QByteArrayView reply, QByteArrayView challenge) {
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(challenge.data()), static_cast<uInt>(challenge.size())));
    char crcBytes[4];
    qToLittleEndian(crc, crcBytes);
    const std::int32_t at = FindReplyOrigin(reply, QByteArrayView(crcBytes, 4));
    if (at < 0) return std::nullopt;
    QByteArray name(32, '\0');
    if (at + 6 < reply.size()) {
        const qsizetype length = static_cast<unsigned char>(reply[at + 6]);
        const qsizetype available = std::max<qsizetype>(reply.size() - (at + 7), 0);
        const qsizetype copy = std::min({length, available, qsizetype{32}});
        std::memcpy(name.data(), reply.data() + at + 7, static_cast<size_t>(copy));
    }
    // The 32-byte field starts zeroed, so a shorter name ends at the first zero; a name that fills
    // the field has none and is taken whole.
    const qsizetype zero = name.indexOf('\0');
    return QString::fromLocal8Bit(zero < 0 ? name : name.left(zero));
}

// Looks at the same offsets as ModelNameFromReply, so the two must change together. With the CRC
// at 0 and a length byte of 10, a 12-byte reply has 5 name bytes and is cut, while 17 bytes are
// enough. Without the CRC the answer is false, because that case is reported as a wrong reply.
bool ModelNameIsCut(QByteArrayView reply, QByteArrayView challenge) {
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(challenge.data()), static_cast<uInt>(challenge.size())));
    char crcBytes[4];
    qToLittleEndian(crc, crcBytes);
    const std::int32_t at = FindReplyOrigin(reply, QByteArrayView(crcBytes, 4));
    if (at < 0) return false;
    if (at + 6 >= reply.size()) return true;
    const qsizetype length = std::min<qsizetype>(static_cast<unsigned char>(reply[at + 6]), 32);
    return reply.size() - (at + 7) < length;
}

FileReply ParseFileReply(QByteArrayView reply) {
    FileReply result;
    const std::int32_t frame = FindReplyOrigin(reply, kFileFrame);
    if (frame < 0 || frame + 9 > reply.size()) return result;
    result.fileLength = qFromLittleEndian<std::uint32_t>(reply.data() + frame + 5);
    // Tested first, so that the buffer FetchFile allocates is bounded and its casts of the length
    // stay in range.
    if (result.fileLength > kMaxMenuFileBytes) {
        result.kind = FileReply::Kind::TooLong;
    } else if (reply.size() < static_cast<qsizetype>(result.fileLength)) {
        result.kind = FileReply::Kind::FollowsSeparately;
    } else if (result.fileLength == 0) {
        result.kind = FileReply::Kind::Empty;
    } else {
        // Everything after the header frame except the reply's last byte.
        const qsizetype length = reply.size() - frame - 12;
        // Eleven bytes precede the data and one follows it. A 112-byte reply with the frame at 0
        // yields 100 bytes, from offset 11 to 110; a 12-byte one that announces 5 leaves nothing
        // and is Cut.
        if (length <= 0) {
            result.kind = FileReply::Kind::Cut;
        } else {
            result.kind = FileReply::Kind::Inline;
            result.data = reply.sliced(frame + 11, length).toByteArray();
        }
    }
    return result;
}

// The header is 16 bytes: the magic, the size in four bytes, and eight that are not read here; the
// zlib stream starts after them. error may be null, in which case only the empty result tells of
// the failure.
QByteArray InflateMenuImage(QByteArrayView image, QString* error) {
    const auto fail = [error](const QString& what) {
        if (error) *error = what;
        return QByteArray();
    };
    if (image.size() < 16 || image.first(4) != kImageMagic) return fail(QStringLiteral("not a menu image"));
    const std::uint32_t size = qFromLittleEndian<std::uint32_t>(image.data() + 4);
    if (size == 0 || size > kMaxMenuFileBytes)
        return fail(QStringLiteral("the menu image declares %1 bytes, which cannot be right").arg(size));
    QByteArray menu(size, '\0');
    uLongf produced = size;
    const QByteArrayView stream = image.sliced(16);
    // produced goes in as the room available and comes back as the bytes written. A stream larger
    // than declared does not fit and fails with a zlib status; a smaller one ends with Z_OK and is
    // caught by the comparison after it.
    const int status = uncompress(reinterpret_cast<Bytef*>(menu.data()), &produced,
                                  reinterpret_cast<const Bytef*>(stream.data()), static_cast<uLong>(stream.size()));
    if (status != Z_OK) return fail(QStringLiteral("the menu image is damaged (zlib status %1)").arg(status));
    if (produced != size)
        return fail(QStringLiteral("the menu image holds %1 bytes, not the %2 it declares").arg(produced).arg(size));
    return menu;
}

PrinterAnswer<QString> AskPrinterModel(AppContext& context, const QByteArray& challenge) {
    if (context.menu == nullptr || context.printerFileStem.isEmpty()) return NoAnswer::NoMenu;
    const WaitScope wait(context.ui);
    return QueryModel(context, challenge);
}

Delivery FetchPrinterMenuFile(AppContext& context) {
    DiagEnter(QStringLiteral("FetchPrinterMenuFile"));
    Delivery result = NoAnswer::NoMenu;
    if (context.menu != nullptr && !context.printerFileStem.isEmpty()) {
        const WaitScope wait(context.ui);
        result = FetchFile(context, PrinterMenuFile(context));
    }
    DiagLeave(QStringLiteral("FetchPrinterMenuFile"));
    return result;
}

Delivery GetPrinterMenuResources(AppContext& context) {
    return GetPrinterMenuResources(context, MakeModelChallenge());
}

Delivery GetPrinterMenuResources(AppContext& context, const QByteArray& challenge) {
    DiagEnter(QStringLiteral("GetPrinterMenuResources() ++++++++++++++++++++++++++++++"));
    // The old menu stays until a new one has been fetched whole and replaces it.
    const QString menuFile = PrinterMenuFile(context);
    Delivery result = NoAnswer::NoMenu;
    if (!context.printerFileStem.isEmpty()) {
        // One wait scope spans both exchanges, so the window stays up between them; it closes
        // before the end is noted in the diagnostics.
        const WaitScope wait(context.ui);
        result = Download(context, challenge, menuFile);
    }
    DiagLeave(QStringLiteral("GetPrinterMenuResources() ----------------------------"));
    return result;
}

}  // namespace ps
