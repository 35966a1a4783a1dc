// printer-settings-command: the CUPS filter of our queues for application/vnd.cups-command jobs
// (the desktop panels' Clean, Print Self-Test Page and ink level refresh). CUPS runs it as user
// lp without a home: job-id user title copies options [file]; the printer's answers come back
// on the backend's back channel.

#include "backends/linux/CupsFilterLine.h"
#include "backends/linux/LinuxEnvironment.h"
#include "backends/linux/PosixSharedMemory.h"
#include "cupsfilter/FilterJob.h"
#include "platform/Clock.h"
#include "session/PpdCatalog.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

void Say(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

std::optional<QByteArray> ReadJob(const char* path) {
    QFile file;
    if (path != nullptr) file.setFileName(QFile::decodeName(path));
    const bool open = path != nullptr ? file.open(QIODevice::ReadOnly) : file.open(stdin, QIODevice::ReadOnly);
    if (!open) return std::nullopt;
    return file.read(ps::cupsfilter::kMaxCommandFileBytes + 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6 || argc > 7) {
        std::fprintf(stderr, "Usage: %s job-id user title copies options [file]\n", argc > 0 ? argv[0] : "filter");
        return 1;
    }
    // The exchanges wait for the printer in Qt event loops.
    QCoreApplication app(argc, argv);
    const std::optional<QByteArray> job = ReadJob(argc == 7 ? argv[6] : nullptr);
    if (!job) {
        Say(QStringLiteral("ERROR: The command file cannot be read"));
        return 1;
    }
    QString error;
    const std::optional<QList<ps::cupsfilter::FilterCommand>> commands = ps::cupsfilter::ParseCommandFile(*job, &error);
    if (!commands) {
        Say(QStringLiteral("ERROR: ") + error);
        return 1;
    }
    const QString printer = qEnvironmentVariable("PRINTER");
    if (printer.isEmpty()) {
        Say(QStringLiteral("ERROR: PRINTER is not set; this filter runs under CUPS"));
        return 1;
    }
    QFile ppd(qEnvironmentVariable("PPD"));
    const QString makeAndModel = ppd.open(QIODevice::ReadOnly) ? ps::ppd::MakeAndModelOfPpd(ppd.readAll()) : QString();

    ps::cupsfilter::FilterJob filterJob;
    filterJob.printer = printer;
    filterJob.makeAndModel = makeAndModel;
    filterJob.dataFolders = ps::ppd::CupsProgramDataFolders(QCoreApplication::applicationDirPath());
    filterJob.commands = *commands;
    ps::CupsFilterLine line;
    ps::PosixSharedMemory memory;
    ps::LinuxEnvironment env;
    ps::SystemClock clock;
    return ps::cupsfilter::RunFilterJob(filterJob, line, memory, env, clock, Say);
}
