#pragma once

// One printer as a command works with it: its own program context (menu model, per-printer
// files, message table, a Ui without windows), the menus in
// every language for value titles, and the route its values take. Two sessions share nothing
// that an exchange writes, so sessions of different printers may work on different threads.

#include "cli/CliTypes.h"
#include "comm/AppContext.h"
#include "platform/Ui.h"
#include "session/MenuLookup.h"
#include "session/Startup.h"

#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace ps::cli {

// The command line has no windows: the code below the windows returns what happened and
// raises no message box (a test scans for one), so this Ui only takes the wait window's calls.
// A box that reached it anyway would be answered as a careful user would: no.
class WindowlessUi : public Ui {
public:
    MsgResult MessageBox(const QString& text, const QString& caption, MsgIcon icon, MsgButtons buttons) override;
    void ProcessEvents() override {}
    bool OpenUrl(const QString&) override { return false; }
};

// A context without a printer, for the spooler questions that need none (the driver's menu file).
struct SpoolerContext {
    explicit SpoolerContext(const Services& services);
    WindowlessUi ui;
    AppContext context;
};

// What the menu lookup of PrinterSession::Open came to (doctor says which step served, or why
// none did).
struct MenuLookupResult {
    MenuSearch search;
    std::optional<MenuLoad> load;  // none: Open ended before the lookup
};

class PrinterSession {
public:
    // Finds the printer in the spooler, checks that it is online and loads its menu as start-up
    // does (the driver's menu file, or the menu fetched from a version-1 printer). On failure
    // the exit code and error say why. MenuAsk::KnownOnly: nothing is sent to the printer, which
    // may be offline; a menu that only the printer could give is exit NotFound. lookup, when
    // given, receives what the menu lookup came to, on success and failure alike.
    static std::unique_ptr<PrinterSession> Open(const Services& services, const QString& printerName, Exit& exit,
                                                QString& error, MenuAsk ask = MenuAsk::Printer,
                                                MenuLookupResult* lookup = nullptr);

    ~PrinterSession();
    PrinterSession(const PrinterSession&) = delete;
    PrinterSession& operator=(const PrinterSession&) = delete;

    const QString& Name() const { return m_context->printerName; }
    const QString& Port() const { return m_port; }
    // USB ports read whole pages directly; every other port reads one item at a time through
    // the driver data channel.
    bool IsUsb() const { return m_usb; }
    QString Route() const;
    AppContext& Context() { return *m_context; }
    const TSchemeOptions2& Menu() const { return *m_context->menu; }
    const Services& Svc() const { return m_services; }
    // The menu in every language the message table knows (the program's own first).
    std::vector<const TSchemeOptions2*> MenusInAllLanguages() const;
    // Held around every exchange with a USB printer (see Services::usbLane).
    std::unique_lock<std::mutex> UsbLane() const;

private:
    explicit PrinterSession(const Services& services);

    const Services& m_services;
    WindowlessUi m_ui;
    std::unique_ptr<AppContext> m_context;
    QString m_port;
    bool m_usb = false;
    struct Language {
        std::unique_ptr<TGlobalString> messages;
        std::unique_ptr<TSchemeOptions2> menu;
    };
    std::vector<Language> m_languages;
};

}  // namespace ps::cli
