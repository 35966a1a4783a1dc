#pragma once

// The builder of the short ink-jet commands the feed precision dialog sends: a command text in
// hexadecimal, framed 1B 1D 1E ... 1B 1D 1F, into a memory stream at its current position. One
// stream, the print data stream, lives as long as the program and each command is built in it.

#include <QBuffer>
#include <QStringView>

namespace ps {

class TPrintInstInk {
public:
    // With CleanBuf the stream is emptied first; without, the command goes where the stream's
    // position stands. Throws HexConversionError for a pair that is not hexadecimal (nothing is
    // written then).
    static void QYManagerInst(QBuffer& st, QStringView InstContext, bool CleanBuf);
};

// The print data stream (open for reading and writing).
QBuffer& PrintDataStream();

}  // namespace ps
