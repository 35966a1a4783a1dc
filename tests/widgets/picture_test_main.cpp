#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // No display needed: pictures are rendered on the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("PRINTER_SETTINGS_LANG", "EN");
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
