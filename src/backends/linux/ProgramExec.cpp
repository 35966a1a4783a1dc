/*
 * Replaces the process image through execv; what follows that call runs only on failure, while
 * errno holds the cause.
 */
#include "backends/linux/ProgramExec.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace ps {

QString ExecProgram(const QString& program, char** argv) {
    const QByteArray path = QFile::encodeName(program);
    ::execv(path.constData(), argv);
    return QStringLiteral("%1: %2").arg(program, QString::fromLocal8Bit(std::strerror(errno)));
}

}  // namespace ps
