// The menu download's parsers on any reply: the model-query reply, the file-request reply, the
// menu image header and its zlib stream. The first byte picks the part.

#include "FuzzCheck.h"

#include "comm/SchemeDownload.h"
#include "emulator/MenuImage.h"

#include <QtEndian>

#include <zlib.h>

using namespace ps;

namespace {

const QByteArray kChallenge("\x01\x23\x45\x67\x89\xAB\xCD\xEF", 8);

void CheckModelReply(QByteArrayView reply) {
    const std::optional<QString> name = ModelNameFromReply(reply, kChallenge);
    if (!name) return;
    FUZZ_CHECK(name->size() <= 32);
    FUZZ_CHECK(!name->contains(QChar(0)));

    // A record made of the name reads back as that name.
    const QByteArray ascii = reply.first(std::min<qsizetype>(reply.size(), 32)).toByteArray();
    QByteArray plain;
    for (char c : ascii) plain.append(static_cast<char>(0x20 + (static_cast<unsigned char>(c) % 95)));
    const auto crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(kChallenge.constData()), 8));
    QByteArray record(4, '\0');
    qToLittleEndian(crc, record.data());
    record += QByteArray(2, '\0') + QByteArray(1, static_cast<char>(plain.size())) + plain;
    FUZZ_CHECK(ModelNameFromReply(record, kChallenge) == QString::fromLatin1(plain));
}

void CheckFileReply(QByteArrayView reply) {
    const FileReply file = ParseFileReply(reply);
    FUZZ_CHECK(file.fileLength <= kMaxMenuFileBytes || file.kind == FileReply::Kind::TooLong);
    if (file.kind == FileReply::Kind::Inline) {
        // The file lies inside the reply, after the 11 bytes of the frame, before its last byte.
        const qsizetype frame = reply.indexOf(QByteArrayView("\x1B\x1D\x1E\x06\x03", 5));
        FUZZ_CHECK(frame >= 0 && file.data.size() >= 1);
        FUZZ_CHECK(file.data == reply.sliced(frame + 11, reply.size() - frame - 12));
        FUZZ_CHECK(static_cast<qsizetype>(file.fileLength) <= reply.size());
    } else {
        FUZZ_CHECK(file.data.isEmpty());
    }
    if (file.kind == FileReply::Kind::FollowsSeparately)
        FUZZ_CHECK(static_cast<qsizetype>(file.fileLength) > reply.size());
}

void CheckImage(QByteArrayView image) {
    QString error;
    const QByteArray menu = InflateMenuImage(image, &error);
    if (menu.isEmpty()) {
        FUZZ_CHECK(!error.isEmpty());
    } else {
        // Exactly the declared size, and the printer's own image of it inflates to it again.
        FUZZ_CHECK(menu.size() == qFromLittleEndian<std::uint32_t>(image.data() + 4));
        FUZZ_CHECK(InflateMenuImage(emu::MenuImage::Build(menu), nullptr) == menu);
    }
    // Any file the printer stores comes back whole.
    if (!image.isEmpty()) FUZZ_CHECK(InflateMenuImage(emu::MenuImage::Build(image), nullptr) == image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput in(data, size);
    const std::uint8_t part = in.Byte();
    switch (part % 3) {
        case 0: CheckModelReply(in.Rest()); break;
        case 1: CheckFileReply(in.Rest()); break;
        default: CheckImage(in.Rest()); break;
    }
    return 0;
}
