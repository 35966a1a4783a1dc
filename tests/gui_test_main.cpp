// The main of the GUI tests: Qt Widgets on the offscreen platform (unless a display is chosen),
// English messages, a private runtime folder so that Qt does not warn about it, and an empty
// data folder of its own so that no menu file of the user's own is found.

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("PRINTER_SETTINGS_LANG", "EN");
    const QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());

    QByteArray runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/ps-gui-test-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {  // made with mode 0700
            runtimeDir = pattern;
            qputenv("XDG_RUNTIME_DIR", runtimeDir);
        }
    }

    int result = 0;
    {
        QApplication app(argc, argv);
        testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    if (!runtimeDir.isEmpty()) QDir(QString::fromLocal8Bit(runtimeDir)).removeRecursively();
    return result;
}
