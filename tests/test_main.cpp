#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Tests never depend on the user's language or locale.
    qputenv("PRINTER_SETTINGS_LANG", "EN");
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
