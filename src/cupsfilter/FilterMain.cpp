// printer-settings-command: the CUPS filter of our queues for application/vnd.cups-command jobs
// (the desktop panels' Clean, Print Self-Test Page and ink level refresh). CUPS runs it as user
// lp without a home: job-id user title copies options [file]; the printer's answers come back
// on the backend's back channel.

#include "backends/linux/CupsFilterLine.h"
#include "backends/linux/LinuxEnvironment.h"
#include "backends/linux/PosixSharedMemory.h"
#include "comm/AppContext.h"
#include "cupsfilter/CommandFilter.h"
#include "cupsfilter/JobRoute.h"
#include "session/PpdCatalog.h"
#include "platform/Clock.h"
#include "platform/StandInDriver.h"
#include "platform/Ui.h"
#include "session/Startup.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

void Say(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

// The shared code's message boxes go to the job's log; a question is answered no.
class JobUi final : public ps::Ui {
public:
    ps::MsgResult MessageBox(const QString& text, const QString&, ps::MsgIcon,
                             ps::MsgButtons buttons) override {
        Say(QStringLiteral("DEBUG: ") + text.simplified());
        return buttons == ps::MsgButtons::Ok ? ps::MsgResult::Ok : ps::MsgResult::Cancel;
    }
    void ProcessEvents() override {}
    bool OpenUrl(const QString&) override { return false; }
};

std::optional<QByteArray> ReadJob(const char* path) {
    QFile file;
    if (path != nullptr)
        file.setFileName(QFile::decodeName(path));
    const bool open =
        path != nullptr ? file.open(QIODevice::ReadOnly) : file.open(stdin, QIODevice::ReadOnly);
    if (!open)
        return std::nullopt;
    return file.read(ps::cupsfilter::kMaxCommandFileBytes + 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6 || argc > 7) {
        std::fprintf(stderr, "Usage: %s job-id user title copies options [file]\n",
                     argc > 0 ? argv[0] : "filter");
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
    const std::optional<QList<ps::cupsfilter::FilterCommand>> commands =
        ps::cupsfilter::ParseCommandFile(*job, &error);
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
    const QString makeAndModel = ppd.open(QIODevice::ReadOnly)
                                     ? ps::ppd::MakeAndModelOfPpd(ppd.readAll())
                                     : QString();

    const QStringList dataFolders =
        ps::ppd::CupsProgramDataFolders(QCoreApplication::applicationDirPath());
    ps::CupsFilterLine line;
    ps::JobSpooler spooler(printer, makeAndModel, ps::ppd::DriverFolders(dataFolders), line);
    ps::JobLineTransport transport(line);
    ps::PosixSharedMemory memory;
    ps::StandInDriver::Timing timing;
    timing.lingerMs = 0;  // the job ends with its commands: nothing comes later
    ps::StandInDriver driver(spooler, &transport, nullptr, memory, timing);
    ps::LinuxEnvironment env;
    ps::SystemClock clock;
    JobUi ui;
    ps::AppContext context(ps::TGlobalString::Load(env.SystemLanguageId()), ui, env, clock);
    context.spooler = &spooler;
    context.driver = &driver;
    context.sharedMemory = &memory;
    context.dataFolders = dataFolders;
    if (!ps::ApplyCommandLine(context, {printer}, error)) {
        Say(QStringLiteral("ERROR: ") + error);
        return 1;
    }
    context.currentPortName = ps::kJobPortName;
    if (ps::LoadMenuOfPrinter(context, error, ps::MenuAsk::Printer) != ps::MenuLoad::Loaded) {
        Say(QStringLiteral("ERROR: No menu for this printer: ") + error.simplified());
        return 1;
    }
    return ps::cupsfilter::RunCommands(context, *commands, Say);
}
