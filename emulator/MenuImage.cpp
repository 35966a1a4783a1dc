#include "emulator/MenuImage.h"

#include "emulator/ByteCodec.h"

#include <zlib.h>

namespace ps::emu {

QByteArray MenuImage::Build(QByteArrayView menuFile, bool corrupt) {
    if (menuFile.isEmpty()) return {};
    uLongf packedSize = compressBound(static_cast<uLong>(menuFile.size()));
    QByteArray packed(static_cast<qsizetype>(packedSize), '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(menuFile.data()),
                  static_cast<uLong>(menuFile.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    packed.truncate(static_cast<qsizetype>(packedSize));
    if (corrupt && packed.size() > 6) {
        // Invert the deflate data after the two-byte zlib header and the Adler-32 trailer.
        const qsizetype end = std::min<qsizetype>(packed.size() - 4, 2 + 24);
        for (qsizetype i = 2; i < end; ++i) packed[i] = static_cast<char>(~packed[i]);
        for (qsizetype i = packed.size() - 4; i < packed.size(); ++i) packed[i] = static_cast<char>(~packed[i]);
    }

    QByteArray image("\x4A\x5A\x01\x00", 4);
    AppendLe32(image, static_cast<std::uint32_t>(menuFile.size()));
    AppendLe32(image, Crc32(menuFile));
    AppendLe32(image, 0);
    image.append(packed);
    return image;
}

}  // namespace ps::emu
