#pragma once

// The menu file as the printer stores it: 4A 5A, version 01 00, the uncompressed size (LE32),
// the CRC-32 of the uncompressed file (LE32), four zero bytes, then the file in the zlib
// format.

#include <QByteArray>
#include <QByteArrayView>

namespace ps::emu {

class MenuImage {
public:
    static constexpr int kHeaderSize = 16;

    // The image of menuFile; with corrupt set, the compressed stream and its check value are
    // damaged so that inflating fails. An empty file gives an empty image.
    static QByteArray Build(QByteArrayView menuFile, bool corrupt = false);
};

}  // namespace ps::emu
