// Menu download: the model query answers the CRC-32 of the challenge with the model record;
// the file request returns the menu image, whole or as a separate transfer, which inflates to
// the menu file the printer was started with.

#include "EmulatorTestSupport.h"

#include <QFile>

namespace ps::emu::test {
namespace {

QByteArray SampleMenu() {
    QFile file(QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings.Dat"));
    if (file.open(QIODevice::ReadOnly)) return file.readAll();
    return QByteArray("[GlobalSettings]\r\nMenuVersion=1\r\nSettingCommand=A100\r\n[BaseSection]\r\nItemCount=0\r\n")
        .repeated(40);
}

PrinterProfile ProfileWithMenu(bool separate) {
    PrinterProfile p = TestProfile();
    p.menuFile = SampleMenu();
    p.fileInSeparateTransfer = separate;
    return p;
}

// The program's reading of a file-request reply that holds the whole file.
QByteArray DataOfWholeReply(const QByteArray& reply, std::uint32_t& announced) {
    // Offsets count from the prefix: the length sits in the four bytes after its five, data starts
    // at 11, and the last byte of the reply is left out. A 100-byte reply with the prefix at 0
    // yields bytes 11 to 98. Without a prefix, announced keeps the caller's value.
    const qsizetype start = reply.indexOf(Hex("1B 1D 1E 06 03"));
    if (start < 0) return {};
    announced = ReadLe32(reply, start + 5);
    return reply.mid(start + 11, reply.size() - start - 12);
}

// Finds the image by its signature, so bytes in front of it do no harm, and sizes the output from
// the header field at offset 4. A missing signature and a stream zlib refuses both give an empty
// array; a caller that must tell them apart has to look for the signature itself.
QByteArray MenuFromImageData(const QByteArray& data) {
    const qsizetype k = data.indexOf(Hex("4A 5A 01 00"));
    if (k < 0) return {};
    const QByteArray image = data.mid(k);
    return Inflate(image.mid(16), static_cast<qsizetype>(ReadLe32(image, 4))).value_or(QByteArray());
}

struct ChallengeCase {
    const char* challenge;
};

class ModelQuery : public testing::TestWithParam<ChallengeCase> {};

TEST_P(ModelQuery, ReplyHoldsTheCrcOfTheChallengeAndTheModelName) {
    EmulatorRig rig;
    const QByteArray challenge = Hex(GetParam().challenge);
    ASSERT_EQ(challenge.size(), 8);
    const QByteArray reply = rig.Exchange(Hex("1B 1D 1E 04 0F 08") + challenge + Hex("1B 1D 1F"));
    QByteArray crc;
    // The expected value comes straight from zlib and not from the emulator's own Crc32, so an
    // error in that helper could not hide here.
    AppendLe32(crc, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(challenge.constData()), 8)));
    const qsizetype at = reply.indexOf(crc);
    ASSERT_GE(at, 0);
    // The CRC takes four bytes and two more follow, so the name's length is at offset 6 from the
    // CRC and the name at 7. For TX-300 the length is 6.
    const int length = At(reply, at + 6);
    EXPECT_EQ(reply.mid(at + 7, length), QByteArray("TX-300"));
}

INSTANTIATE_TEST_SUITE_P(Challenges, ModelQuery,
                         testing::Values(ChallengeCase{"01 02 03 04 05 06 07 08"},
                                         ChallengeCase{"A5 5A C3 3C 00 FF 10 20"},
                                         ChallengeCase{"00 00 00 00 00 00 00 00"}));

TEST(ModelQueryRecord, LongModelNameIsSentWhole) {
    PrinterProfile p = TestProfile();
    // Forty characters must be announced as 40; a shorter fixed-size name field would show up as a
    // smaller length byte.
    p.model = QString(40, u'M');
    EmulatorRig rig(p);
    const QByteArray reply = rig.Exchange("1B 1D 1E 04 0F 08 11 22 33 44 55 66 77 88 1B 1D 1F");
    QByteArray crc;
    AppendLe32(crc, Crc32(Hex("11 22 33 44 55 66 77 88")));
    const qsizetype at = reply.indexOf(crc);
    ASSERT_GE(at, 0);
    EXPECT_EQ(At(reply, at + 6), 40);
}

TEST(FileRequest, WholeReplyInflatesToTheMenuFile) {
    EmulatorRig rig(ProfileWithMenu(false));
    const QByteArray reply = rig.Exchange("1B 1D 1E 06 03 1B 1D 1F");
    std::uint32_t announced = 0;
    const QByteArray data = DataOfWholeReply(reply, announced);
    // The announced length may not exceed what arrived, because in this mode no second transfer
    // follows to supply the rest.
    EXPECT_GE(static_cast<std::uint32_t>(reply.size()), announced);
    EXPECT_GT(announced, 16u);
    EXPECT_EQ(MenuFromImageData(data), rig.printer->Profile().menuFile);
}

TEST(FileRequest, SeparateTransferDeliversExactlyTheAnnouncedBytes) {
    EmulatorRig rig(ProfileWithMenu(true));
    const QByteArray header = rig.Exchange("1B 1D 1E 06 03 1B 1D 1F");
    ASSERT_TRUE(header.startsWith(Hex("1B 1D 1E 06 03")));
    const std::uint32_t announced = ReadLe32(header, 5);
    // The first transfer must be shorter than the announced length. This shows that the file was
    // held back for the next read and not appended to the header.
    ASSERT_LT(static_cast<std::uint32_t>(header.size()), announced);
    // The program then reads F bytes without writing anything.
    const ReadResult file = rig.port->Read(announced, 1000);
    ASSERT_EQ(file.status, ReadStatus::Data);
    EXPECT_EQ(static_cast<std::uint32_t>(file.bytes.size()), announced);
    EXPECT_EQ(MenuFromImageData(file.bytes), rig.printer->Profile().menuFile);
}

TEST(FileRequest, PrinterWithoutMenuAnnouncesLengthZero) {
    for (const bool versionZero : {false, true}) {
        PrinterProfile p = ProfileWithMenu(false);
        if (versionZero)
            p.menuVersion = 0;
        else
            p.menuFile.clear();
        EmulatorRig rig(p);
        const QByteArray reply = rig.Exchange("1B 1D 1E 06 03 1B 1D 1F");
        ASSERT_TRUE(reply.startsWith(Hex("1B 1D 1E 06 03"))) << versionZero;
        EXPECT_EQ(ReadLe32(reply, 5), 0u) << versionZero;
    }
}

TEST(FileRequest, OversizedLengthFault) {
    EmulatorRig rig(ProfileWithMenu(false));
    FaultPlan plan;
    plan.oversizedFileLength = true;
    rig.printer->SetFaults(plan);
    const QByteArray reply = rig.Exchange("1B 1D 1E 06 03 1B 1D 1F");
    EXPECT_EQ(ReadLe32(reply, 5), FaultPlan::kOversizedFileLength);
    // The reply itself stays small, so a client that trusts the length would wait for bytes that
    // do not come.
    EXPECT_LT(static_cast<std::uint32_t>(reply.size()), FaultPlan::kOversizedFileLength);
}

TEST(FileRequest, CorruptZlibFaultCannotBeInflated) {
    EmulatorRig rig(ProfileWithMenu(false));
    FaultPlan plan;
    plan.corruptZlib = true;
    rig.printer->SetFaults(plan);
    std::uint32_t announced = 0;
    const QByteArray data = DataOfWholeReply(rig.Exchange("1B 1D 1E 06 03 1B 1D 1F"), announced);
    // The signature must survive the fault. Otherwise the empty result below could come from a
    // missing image and would prove nothing about the stream.
    ASSERT_GE(data.indexOf(Hex("4A 5A 01 00")), 0);
    EXPECT_TRUE(MenuFromImageData(data).isEmpty());
}

}  // namespace
}  // namespace ps::emu::test
