/*
 * Writes each message box to a stream as text and answers it without waiting for input.
 */
#include "platform/ConsoleUi.h"

namespace ps {

MsgResult ConsoleUi::MessageBox(const QString& text, const QString& caption, MsgIcon icon, MsgButtons buttons) {
    ++m_count;
    const char* kind = icon == MsgIcon::Error ? "error" : icon == MsgIcon::Warning ? "warning" : "message";
    // The arg() call with several arguments substitutes in one pass, so a "%1" inside caption or
    // text is kept.
    const QByteArray line = QStringLiteral("%1: %2: %3\n").arg(QLatin1String(kind), caption, text).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), m_out);
    switch (buttons) {
        case MsgButtons::YesNo:
        case MsgButtons::YesNoCancel: return MsgResult::Yes;
        default: return MsgResult::Ok;
    }
}

}  // namespace ps
