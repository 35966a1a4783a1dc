/*
 * Builds everything a job needs on the stack, loads the printer's menu and hands over to
 * RunCommands. The spooler and the transport share one printer line, so print files and driver
 * exchanges leave by the same way. Failing to select the queue or to load its menu ends the job
 * with status 1 before any command runs.
 */
#include "cupsfilter/FilterJob.h"

#include "comm/AppContext.h"
#include "cupsfilter/JobRoute.h"
#include "platform/Environment.h"
#include "platform/StandInDriver.h"
#include "platform/Ui.h"
#include "session/PpdCatalog.h"
#include "session/Startup.h"

namespace ps::cupsfilter {

namespace {

// The shared code's message boxes go to the job's log; a question is answered no.
class JobUi final : public Ui {
public:
    // Keeps a reference, not a copy: the callback must outlive this object.
    explicit JobUi(const Say& say) : m_say(say) {}
    MsgResult MessageBox(const QString& text, const QString&, MsgIcon, MsgButtons buttons) override {
        m_say(QStringLiteral("DEBUG: ") + text.simplified());
        return buttons == MsgButtons::Ok ? MsgResult::Ok : MsgResult::Cancel;
    }
    void ProcessEvents() override {}
    bool OpenUrl(const QString&) override { return false; }

private:
    const Say& m_say;
};

}  // namespace

int RunFilterJob(const FilterJob& job, PrinterLine& line, SharedMemory& memory, Environment& env, Clock& clock,
                 const Say& say) {
    // The context is given the addresses of these locals. They are declared before it and so are
    // destroyed after it; keep that order.
    JobSpooler spooler(job.printer, job.makeAndModel, ppd::DriverFolders(job.dataFolders), line);
    JobLineTransport transport(line);
    StandInDriver::Timing timing;
    timing.lingerMs = 0;  // the job ends with its commands: nothing comes later
    StandInDriver driver(spooler, &transport, nullptr, memory, timing, &clock);
    JobUi ui(say);
    AppContext context(TGlobalString::Load(env.SystemLanguageId()), ui, env, clock);
    context.spooler = &spooler;
    context.driver = &driver;
    context.sharedMemory = &memory;
    context.dataFolders = job.dataFolders;
    QString error;
    if (!ApplyCommandLine(context, {job.printer}, error)) {
        say(QStringLiteral("ERROR: ") + error);
        return 1;
    }
    // The one port name that JobLineTransport::Connect accepts.
    context.currentPortName = kJobPortName;
    if (LoadMenuOfPrinter(context, error, MenuAsk::Printer) != MenuLoad::Loaded) {
        say(QStringLiteral("ERROR: No menu for this printer: ") + error.simplified());
        return 1;
    }
    return RunCommands(context, job.commands, say);
}

}  // namespace ps::cupsfilter
