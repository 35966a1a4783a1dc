#pragma once

// The emulated printer behind a socket port of a built-in spooler queue "Q", reached only
// through the driver data channel (our stand-in driver over an in-process socket), with the
// make-and-model given (a raw queue's by default). The context has no menu yet and its data
// folders are the rig's own "data" folder.

#include "menu/Scheme.h"
#include "support/EmulatorRig.h"
#include "support/PrinterBehindSocket.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace ps::test {

inline const QString kRawQueueMakeAndModel = QStringLiteral("Local Raw Printer");

class SocketQueue {
public:
    explicit SocketQueue(const QString& printerMenu = QStringLiteral(PS_SOURCE_DIR
                                                                     "/resources/Scheme/TX-300_Settings.Dat"),
                         const QString& makeAndModel = kRawQueueMakeAndModel)
        : rig(Options(printerMenu)) {
        transport = std::make_shared<PrinterBehindSocket>(*rig.printer, PrinterBehindSocket::Replies::Read);
        SetMakeAndModel(makeAndModel);
        IniSpoolerOptions options;
        options.iniPath = rig.dir.filePath(QStringLiteral("queues.ini"));
        options.transport = transport;
        options.driverDirectory = rig.dir.filePath(QStringLiteral("drivers"));
        options.stateDirectory = rig.dir.filePath(QStringLiteral("state"));
        spooler = std::make_unique<IniSpooler>(options);
        driver = std::make_unique<StandInDriver>(*spooler, transport.get(), nullptr, rig.sharedMemory);
        AppContext& c = *rig.context;
        c.spooler = spooler.get();
        c.driver = driver.get();
        c.printerName = QStringLiteral("Q");
        c.printerFileStem = rig.dir.filePath(QStringLiteral("Q"));
        c.programIniFile = c.printerFileStem + QStringLiteral(".ini");
        c.dataFolders = {rig.dir.filePath(QStringLiteral("data"))};
        QDir().mkpath(c.dataFolders[0]);
    }

    void SetMakeAndModel(const QString& makeAndModel) { SetQueue(makeAndModel, false); }
    // offline: the queue is paused.
    void SetQueue(const QString& makeAndModel, bool offline) {
        QFile file(rig.dir.filePath(QStringLiteral("queues.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[Printer Q]\nPort=SOCKET://127.0.0.1:9100\nDriver=%1\nOffline=%2\n")
                       .arg(makeAndModel)
                       .arg(offline ? 1 : 0)
                       .toUtf8());
    }

    // Loads a menu file into the context as start-up does: its global settings, then its items.
    void LoadMenu(const QString& menuFile) {
        TSchemeOptions2& menu = rig.context->NewMenu();
        menu.LoadFromFile(menuFile);
        menu.LoadPrinterMenu(menuFile);
    }

    // A copy of a menu file in the data folder, at a path relative to it.
    void PutInDataFolder(const QString& source, const QString& name) {
        const QString target = rig.context->dataFolders[0] + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(target).path());
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(source, target));
    }

    // The first two bytes of every frame body the printer received (its command), as hex text.
    QStringList Commands() const {
        QStringList commands;
        for (const emu::ReceivedFrame& frame : rig.printer->Frames())
            commands.append(QString::fromLatin1(frame.bytes.left(2).toHex(' ').toUpper()));
        return commands;
    }

    EmulatorRig rig;
    std::shared_ptr<PrinterBehindSocket> transport;
    std::unique_ptr<IniSpooler> spooler;
    std::unique_ptr<StandInDriver> driver;

private:
    static EmulatorRigOptions Options(const QString& printerMenu) {
        EmulatorRigOptions options;
        options.menuFile = printerMenu;
        options.declareUsbPort = false;
        return options;
    }
};

}  // namespace ps::test
