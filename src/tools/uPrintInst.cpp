/*
 * Frames a command text and writes it to a caller's buffer or the shared static one.
 */
#include "tools/uPrintInst.h"

#include "protocol/FeedPrecisionCommands.h"

namespace ps {

void TPrintInstInk::QYManagerInst(QBuffer& st, QStringView InstContext, bool CleanBuf) {
    // Framed before the stream is touched, so a throw leaves its contents intact.
    const QByteArray frame = feedprecision::FrameInstruction(InstContext);
    if (!st.isOpen()) st.open(QIODevice::ReadWrite);
    if (CleanBuf) {
        st.buffer().clear();
        // Clearing the bytes does not move the write position.
        st.seek(0);
    }
    st.write(frame);
}

QBuffer& PrintDataStream() {
    static QBuffer stream;
    if (!stream.isOpen()) stream.open(QIODevice::ReadWrite);
    return stream;
}

}  // namespace ps
