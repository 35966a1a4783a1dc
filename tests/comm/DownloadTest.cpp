// The menu download from a version-1 printer, against the emulated printer.

#include "comm/SchemeDownload.h"
#include "menu/IniFile.h"

#include <QFile>

#include <gtest/gtest.h>
#include <zlib.h>

#include "support/EmulatorRig.h"
#include "support/SocketQueue.h"

namespace ps {
namespace {

// Fetches a settings menu from an emulated printer and compares what lands on disk, byte for byte,
// with the resource file the emulator serves. The download tests build a rig, set its options or
// faults first, call GetPrinterMenuResources and then inspect the path PrinterMenuFile gives. A
// download takes two commands, 04 0F and then 06 03, and some faults aim at just one of them. The
// last test uses no printer: it hands built images straight to InflateMenuImage, where an empty
// result means refusal.
const QString kMenuV1 = QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings_v1.Dat");

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as empty, so a missing menu shows up as a mismatch with
    // the expected bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

test::EmulatorRigOptions VersionOne() {
    test::EmulatorRigOptions options;
    options.menuFile = kMenuV1;
    return options;
}

TEST(MenuDownload, StoresExactlyThePrintersMenuInBothReplyForms) {
    for (const bool separate : {false, true}) {
        test::EmulatorRigOptions options = VersionOne();
        options.fileInSeparateTransfer = separate;
        test::EmulatorRig rig(options);
        ASSERT_TRUE(rig.loaded);
        AppContext& context = *rig.context;
        ASSERT_TRUE(GetPrinterMenuResources(context, QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08")))
            << (separate ? "separate" : "one reply");
        EXPECT_EQ(FileBytes(PrinterMenuFile(context)), FileBytes(kMenuV1));
        // The ini is opened after the download because the fetch also records the printer's model
        // name there.
        const std::optional<IniFile> ini = IniFile::Open(context.programIniFile);
        ASSERT_TRUE(ini.has_value());
        EXPECT_EQ(ini->ReadString(QStringLiteral("PrinterInfo"), QStringLiteral("PrinterName"), {}), rig.profile.model);
    }
}

TEST(MenuDownload, FaultsLeaveTheOldMenuFile) {
    const struct {
        const char* name;
        emu::FaultPlan plan;
        NoAnswer why;
    } cases[] = {
        {"silence",
         [] {
             emu::FaultPlan p;
             p.silent = true;
             return p;
         }(),
         NoAnswer::TimedOut},
        {"announced length of 1 GiB",
         [] {
             emu::FaultPlan p;
             // The announced length itself is refused, so the result is WrongReply and not a
             // time-out spent waiting for the bytes.
             p.oversizedFileLength = true;
             return p;
         }(),
         NoAnswer::WrongReply},
        {"corrupt zlib stream",
         [] {
             emu::FaultPlan p;
             p.corruptZlib = true;
             return p;
         }(),
         NoAnswer::WrongReply},
        {"disconnect during the file",
         [] {
             emu::FaultPlan p;
             // Limiting the fault to 06 03 lets the model query before it succeed, so the failure
             // falls in the file transfer.
             p.onlyFor = QByteArray("\x06\x03", 2);
             p.disconnectAfter = 40;
             return p;
         }(),
         NoAnswer::TimedOut},
        {"truncated file reply",
         [] {
             emu::FaultPlan p;
             p.onlyFor = QByteArray("\x06\x03", 2);
             p.truncateTo = 100;
             return p;
         }(),
         NoAnswer::TimedOut},  // the rest never comes
        {"model reply without our CRC",
         [] {
             emu::FaultPlan p;
             p.onlyFor = QByteArray("\x04\x0F", 2);
             // A model reply cut to six bytes is judged wrong, while a cut file reply counts as
             // still incomplete and times out.
             p.truncateTo = 6;
             return p;
         }(),
         NoAnswer::WrongReply},
    };
    for (const auto& c : cases) {
        test::EmulatorRig rig(VersionOne());
        AppContext& context = *rig.context;
        QFile stale(PrinterMenuFile(context));
        // The old menu is planted at the very path the download writes to, and closed so that its
        // bytes are on disk before the fetch.
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("old menu");
        stale.close();
        rig.printer->SetFaults(c.plan);
        const Delivery fetched = GetPrinterMenuResources(context);
        // This must stop the test on success, since why() and detail() below describe a failure.
        ASSERT_FALSE(fetched) << c.name;
        EXPECT_EQ(fetched.why(), c.why) << c.name << " " << fetched.detail().toStdString();
        // The menu that was there stays until a new one replaces it whole.
        EXPECT_EQ(FileBytes(PrinterMenuFile(context)), QByteArray("old menu")) << c.name;
    }
}

// A printer on another port is fetched from through the driver data channel, with the same bytes.
TEST(MenuDownload, SocketPrinterIsFetchedFromThroughTheDriverChannel) {
    test::SocketQueue queue(kMenuV1);
    ASSERT_TRUE(GetPrinterMenuResources(*queue.rig.context));
    EXPECT_EQ(FileBytes(PrinterMenuFile(*queue.rig.context)), FileBytes(kMenuV1));
    EXPECT_EQ(queue.Commands(), (QStringList{QStringLiteral("04 0F"), QStringLiteral("06 03")}));
}

TEST(MenuDownload, OfflinePrinterOrOneTheDriverCannotReachFetchesNothing) {
    for (const bool offline : {true, false}) {
        test::EmulatorRigOptions options = VersionOne();
        options.offline = offline;
        // The two passes differ in what blocks them: an offline printer on a USB port, then an
        // online one on a socket port.
        options.declareUsbPort = !offline ? false : true;  // a socket port the rig's driver has no way to
        test::EmulatorRig rig(options);
        EXPECT_FALSE(GetPrinterMenuResources(*rig.context));
        // No frame at all may arrive, so the refusal has to come before the model query.
        EXPECT_TRUE(rig.printer->Frames().empty());
    }
}

TEST(MenuImage, InflateChecksEverything) {
    const QByteArray menu = QByteArray("[GlobalSettings]\nMenuVersion=1\n").repeated(50);
    // compressBound gives the worst-case size, so compress cannot run out of room; size then
    // returns the used length and the resize below drops the tail.
    QByteArray compressed(compressBound(static_cast<uLong>(menu.size())), '\0');
    uLongf size = static_cast<uLongf>(compressed.size());
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(compressed.data()), &size,
                       reinterpret_cast<const Bytef*>(menu.constData()), static_cast<uLong>(menu.size())),
              Z_OK);
    compressed.resize(static_cast<qsizetype>(size));
    const auto image = [&](std::uint32_t declared, const QByteArray& stream) {
        // The explicit 4 keeps the final zero byte, at which the constructor would otherwise stop,
        // shifting the fields after it.
        QByteArray header("\x4A\x5A\x01\x00", 4);
        // The declared length goes lowest byte first: the menu is 31 * 50 = 1550 bytes, 0x060E,
        // stored as 0E 06 00 00. With eight zero bytes after it the stream starts at offset 16.
        for (int i = 0; i < 4; ++i) header.append(static_cast<char>((declared >> (8 * i)) & 0xFF));
        return header + QByteArray(8, '\0') + stream;
    };
    QString error;
    EXPECT_EQ(InflateMenuImage(image(static_cast<std::uint32_t>(menu.size()), compressed), &error), menu);
    // The declared length must match exactly: 1551 and 1549 are both refused for a stream that
    // inflates to 1550 bytes.
    EXPECT_TRUE(InflateMenuImage(image(static_cast<std::uint32_t>(menu.size()) + 1, compressed), &error).isEmpty());
    EXPECT_TRUE(InflateMenuImage(image(static_cast<std::uint32_t>(menu.size()) - 1, compressed), &error).isEmpty());
    EXPECT_TRUE(InflateMenuImage(image(0xFFFFFFFF, compressed), &error).isEmpty());
    // The message must show the length as unsigned; a signed reading of the same four bytes would
    // print -1.
    EXPECT_TRUE(error.contains(QStringLiteral("4294967295")));
    QByteArray damaged = compressed;
    // XOR with a non-zero mask is certain to change the byte, whatever compress put there.
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x55);
    EXPECT_TRUE(InflateMenuImage(image(static_cast<std::uint32_t>(menu.size()), damaged), &error).isEmpty());
    // The third byte is 02 where the accepted image has 01; at 24 bytes the input is still longer
    // than the 16-byte header.
    EXPECT_TRUE(InflateMenuImage(QByteArray("\x4A\x5A\x02\x00", 4) + QByteArray(20, '\0'), &error).isEmpty());
    EXPECT_TRUE(InflateMenuImage(QByteArray(), &error).isEmpty());
}

}  // namespace
}  // namespace ps
