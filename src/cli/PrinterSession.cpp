/*
 * Opens one printer for a command and holds what the command needs until it ends. Open asks the
 * spooler for the printer, builds an AppContext from the shared services, loads the printer's menu
 * and then rereads the menu file for the titles in the other languages. Each failure returns no
 * session, with an exit code and an error text. Callers take UsbLane around an exchange, and
 * destruction ends the driver's work for the printer.
 */
#include "cli/PrinterSession.h"

#include "comm/DriverChannel.h"
#include "platform/Environment.h"
#include "platform/PortKind.h"
#include "platform/Spooler.h"
#include "session/Startup.h"

namespace ps::cli {

// No one is there to answer, so a question gets the declining reply: Cancel for Ok/Cancel, No for
// other choices. Only a plain notice is answered with Ok.
MsgResult WindowlessUi::MessageBox(const QString&, const QString&, MsgIcon, MsgButtons buttons) {
    return buttons == MsgButtons::Ok         ? MsgResult::Ok
           : buttons == MsgButtons::OkCancel ? MsgResult::Cancel
                                             : MsgResult::No;
}

// A lighter context than the one Open builds: of the services that Open sets on its context, only
// the spooler is set here.
SpoolerContext::SpoolerContext(const Services& services)
    : context(TGlobalString::Load(services.env->SystemLanguageId()), ui, *services.env, *services.clock) {
    context.spooler = services.spooler;
}

PrinterSession::PrinterSession(const Services& services) : m_services(services) {}
// The command is done with the printer: a connection the driver kept for it is closed now, so a
// printer that takes one connection at a time is free and a run over many printers holds no
// more connections than it works with.
PrinterSession::~PrinterSession() {
    // A session has no context until Open has made one. Failures after that point also pass here,
    // since they destroy the session.
    if (m_context) EndDriverWork(*m_context, m_context->printerName);
}

// On nullptr, exit and error say why; on success exit is Done. lookup may be null and is filled
// only once the menu search has run, so the earlier failures leave it untouched.
std::unique_ptr<PrinterSession> PrinterSession::Open(const Services& services, const QString& printerName, Exit& exit,
                                                     QString& error, MenuAsk ask, MenuLookupResult* lookup) {
    if (services.spooler == nullptr) {
        exit = Exit::Communication;
        error = QStringLiteral("no print spooler is available");
        return nullptr;
    }
    const std::optional<SpoolerPrinter> printer = services.spooler->GetPrinter(printerName);
    // An empty result from GetPrinter does not tell an unknown printer from an unreachable
    // spooler. The second query decides: if the names cannot be listed either, the spooler is at
    // fault.
    if (!printer && !services.spooler->PrinterNames()) {
        exit = Exit::Communication;
        error =
            QStringLiteral("printer \"%1\" cannot be looked up: the print spooler cannot be reached").arg(printerName);
        return nullptr;
    }
    if (!printer) {
        exit = Exit::NotFound;
        error = QStringLiteral("printer \"%1\" not found (see: printer-settings-cli list)").arg(printerName);
        return nullptr;
    }
    // Offline ends the command only when the printer itself is to be asked for its menu; with
    // another ask the session can still open.
    if (!printer->online && ask == MenuAsk::Printer) {
        exit = Exit::NotFound;
        error = QStringLiteral("printer \"%1\" is offline").arg(printerName);
        return nullptr;
    }
    std::unique_ptr<PrinterSession> session(new PrinterSession(services));
    session->m_port = printer->portName;
    // Must be set before UsbLane is called below, which would otherwise return an empty lock and
    // leave the menu search unguarded.
    session->m_usb = IsUsbPortName(printer->portName);
    session->m_context = std::make_unique<AppContext>(TGlobalString::Load(services.env->SystemLanguageId()),
                                                      session->m_ui, *services.env, *services.clock);
    AppContext& context = *session->m_context;
    context.spooler = services.spooler;
    context.ports = services.ports;
    context.driver = services.driver;
    context.sharedMemory = services.sharedMemory;
    context.exchangeLog = services.exchangeLog;
    context.usbStatus = services.usbStatus;
    if (!ApplyCommandLine(context, {printerName}, error)) {
        exit = Exit::Communication;
        return nullptr;
    }
    // Set after ApplyCommandLine, so the port given by the spooler is the one that stands for the
    // menu search.
    context.currentPortName = printer->portName;
    MenuLoad load = MenuLoad::Loaded;
    {
        const std::unique_lock<std::mutex> lane = session->UsbLane();
        MenuSearch search;
        load = LoadMenuOfPrinter(context, error, ask, &search);
        // Stored before load is judged, so the caller also learns how a failed search went.
        if (lookup) *lookup = {search, load};
    }
    if (load != MenuLoad::Loaded) {
        // A missing menu file or an unreachable spooler counts as Communication, an unidentified
        // printer as NotFound, and the remaining results as Usage.
        exit = load == MenuLoad::NoMenuFile || load == MenuLoad::SpoolerUnreachable ? Exit::Communication
               : load == MenuLoad::UnknownPrinter || load == MenuLoad::NotKnown     ? Exit::NotFound
                                                                                    : Exit::Usage;
        error = QStringLiteral("printer \"%1\": %2").arg(printerName, error.simplified());
        return nullptr;
    }
    // Value titles in every language: the same menu file read with each language's keys. Rule
    // errors were reported (or not) by the program's own language; the others stay quiet.
    for (const TProgramLanguage language :
         {TProgramLanguage::plCN, TProgramLanguage::plCHT, TProgramLanguage::plEN, TProgramLanguage::plJP}) {
        // This language's menu is already in the context; loading it again would list it twice in
        // MenusInAllLanguages.
        if (language == context.messages.Language) continue;
        Language entry;
        entry.messages = std::make_unique<TGlobalString>(TGlobalString::BuiltIn(language));
        // The menu is built on the entry's own messages. They live on the heap, so their address
        // stays the same when the entry is moved into the vector.
        entry.menu = std::make_unique<TSchemeOptions2>(*entry.messages);
        try {
            entry.menu->LoadPrinterMenu(context.menuFile);
        } catch (const MenuRuleError&) {
            // Drops only this language: its titles are not recognized, but the session still
            // opens.
            continue;
        }
        session->m_languages.push_back(std::move(entry));
    }
    exit = Exit::Done;
    return session;
}

QString PrinterSession::Route() const {
    return m_usb ? QStringLiteral("usb") : QStringLiteral("driver-channel");
}

// The program's own menu comes first, and ParseValue depends on that for its rule and error text.
// The pointers belong to the session and must not outlive it.
std::vector<const TSchemeOptions2*> PrinterSession::MenusInAllLanguages() const {
    std::vector<const TSchemeOptions2*> menus{m_context->menu.get()};
    for (const Language& language : m_languages) menus.push_back(language.menu.get());
    return menus;
}

// Off USB, or without a shared mutex, the lock returned owns nothing, so callers can take it
// without asking for the route. A caller must not already hold the lane, as std::mutex is not
// recursive.
std::unique_lock<std::mutex> PrinterSession::UsbLane() const {
    if (!m_usb || m_services.usbLane == nullptr) return {};
    return std::unique_lock<std::mutex>(*m_services.usbLane);
}

}  // namespace ps::cli
