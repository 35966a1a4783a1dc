#pragma once

// The emulated printer and a windows' program context on the sample menu, or on a copy of it
// with some texts replaced (another mechanism, an item's command or value titles), with the
// current item chosen by page and name. The printer sits on its USB port, on a socket port
// (RAW jobs reach it through the spooler's device transport, the driver channel does not), or
// is offline.

#include "backends/emulated/IniSpooler.h"
#include "support/EmulatorRig.h"
#include "support/NextModal.h"
#include "support/PrinterBehindSocket.h"
#include "support/TempFiles.h"
#include "support/WindowsContext.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace ps::test {

inline const QString kToolSampleMenu = QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings.Dat");

enum class ToolPort { Usb, Socket, Offline };

// The sample menu with these text replacements, written among files; every replaced text must be
// there.
inline QString WriteSampleMenu(TempFiles& files, const QList<std::pair<QString, QString>>& edits) {
    QFile sample(kToolSampleMenu);
    if (!sample.open(QIODevice::ReadOnly)) ADD_FAILURE() << "cannot read the sample menu";
    QString text = QString::fromUtf8(sample.readAll());
    for (const auto& [from, to] : edits) {
        if (!text.contains(from)) ADD_FAILURE() << "the sample menu has no " << from.toStdString();
        text.replace(from, to);
    }
    return files.WriteUtf8(QStringLiteral("menu.Dat"), text);
}

struct ToolRigSetup {
    QList<std::pair<QString, QString>> menuEdits;  // replacements in the sample menu's text
    ToolPort port = ToolPort::Usb;
    std::optional<TProgramLanguage> language;
};

class SampleMenuToolRig {
public:
    SampleMenuToolRig(std::uint8_t page, const QString& itemName, const QString& itemIcon, ToolRigSetup setup = {}) {
        EmulatorRigOptions options;
        options.menuFile = kToolSampleMenu;
        if (!setup.menuEdits.isEmpty()) options.menuFile = WriteSampleMenu(files, setup.menuEdits);
        options.declareUsbPort = setup.port == ToolPort::Usb;
        options.offline = setup.port == ToolPort::Offline;
        rig = std::make_unique<EmulatorRig>(options);
        windows = std::make_unique<WindowsContext>(*rig, options.menuFile, setup.language);
        if (setup.port == ToolPort::Socket) {
            transport = std::make_shared<PrinterBehindSocket>(*rig->printer);
            IniSpoolerOptions spoolerOptions;
            spoolerOptions.iniPath = rig->dir.filePath(QStringLiteral("printers.ini"));
            spoolerOptions.transport = transport;
            spoolerOptions.driverDirectory = rig->dir.filePath(QStringLiteral("drivers"));
            spoolerOptions.stateDirectory = rig->dir.filePath(QStringLiteral("state"));
            socketSpooler = std::make_unique<IniSpooler>(spoolerOptions);
            windows->context->spooler = socketSpooler.get();
        }
        AppContext& c = context();
        c.runMode = 99;  // started by the driver on the maintenance page; stand-alone mode is 100
        c.currentPageId = page;
        c.currentItemIndex = -1;
        for (int i = 0; i < c.menu->GetItemLength(page); ++i) {
            TSettingItem item;
            c.menu->GetItem(page, i, item);
            if (item.Name == itemName && (itemIcon.isEmpty() || item.Icon == itemIcon)) c.currentItemIndex = i;
        }
        if (c.currentItemIndex < 0) ADD_FAILURE() << "no item " << itemName.toStdString() << " on page " << int(page);
    }

    AppContext& context() { return *windows->context; }
    emu::VirtualPrinter& printer() { return *rig->printer; }
    const TGlobalString& text() { return context().messages; }
    QList<QtUi::Box> Boxes() const { return windows->ui.answeredBoxes; }
    QStringList BoxTexts() const { return windows->BoxTexts(); }
    QList<QByteArray> Frames() const {
        QList<QByteArray> frames;
        for (const emu::ReceivedFrame& frame : rig->printer->Frames()) frames.append(frame.bytes);
        return frames;
    }
    void Forget() {
        rig->printer->ClearRecords();
        windows->ui.answeredBoxes.clear();
    }

    TempFiles files;
    std::unique_ptr<EmulatorRig> rig;
    std::unique_ptr<WindowsContext> windows;
    std::shared_ptr<PrinterBehindSocket> transport;
    std::unique_ptr<IniSpooler> socketSpooler;
};

// Hex text with blanks as bytes.
inline QByteArray HexBytes(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The documentation's picture of a dialog, when PS_WRITE_SCREENSHOTS is set.
inline void SaveToolScreenshot(QWidget& dialog, const QString& fileName) {
    const QString folder = QStringLiteral(PS_SOURCE_DIR "/docs/screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(dialog.grab().save(folder + QLatin1Char('/') + fileName));
}

}  // namespace ps::test
