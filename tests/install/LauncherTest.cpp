// printer-settings as the driver starts it: the windowless run modes load no window, CUPS or
// libusb library, and every run mode with windows is handed over, with the same arguments, to
// printer-settings-gui beside it.

#include "support/TempFiles.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

// Runs the built launcher as a child process and judges it by exit code, output and linked
// libraries. ProgramPath finds a program in a list of name=path pairs separated by bars and gives
// an empty string for an unknown name. The first tests use the program where it was built; the
// hand-over tests copy it to a temporary folder, where they decide whether a windows program
// stands beside it.
QString ProgramPath(const QString& name) {
    for (const QString& pair : QString::fromUtf8(PS_INSTALLED_PROGRAMS).split(QLatin1Char('|'), Qt::SkipEmptyParts))
        if (pair.startsWith(name + QLatin1Char('='))) return pair.mid(name.size() + 1);
    return {};
}

TEST(LauncherTest, NeedsNoWindowCupsOrUsbLibraryAtStart) {
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"),
                  {QStringLiteral("--dynamic"), ProgramPath(QStringLiteral("printer-settings"))});
    if (!readelf.waitForFinished(20000) || readelf.exitCode() != 0) GTEST_SKIP() << "readelf cannot run here";
    const QString needed = QString::fromUtf8(readelf.readAllStandardOutput());
    // Makes sure that readelf really listed the needed libraries. With empty output the checks
    // below would pass without having tested anything.
    ASSERT_TRUE(needed.contains(QLatin1String("libQt6Core"))) << needed.toStdString();
    for (const char* library : {"libQt6Gui", "libQt6Widgets", "libQt6Svg", "libcups", "libusb"})
        EXPECT_FALSE(needed.contains(QLatin1String(library))) << library;
}

TEST(LauncherTest, ABackendThatCannotStartIsSaidAndExitsTwo) {
    QProcess program;
    // Starts from the full environment, so the program still finds what it needs, and the change
    // reaches the child process alone.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PRINTER_SETTINGS_BACKEND"), QStringLiteral("carrier-pigeon"));
    program.setProcessEnvironment(environment);
    program.start(ProgramPath(QStringLiteral("printer-settings")), {QStringLiteral("TX-300"), QStringLiteral("101")});
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitCode(), 2);
    EXPECT_EQ(
        QString::fromUtf8(program.readAllStandardError()),
        QStringLiteral("printer-settings: PRINTER_SETTINGS_BACKEND must be cups or emulator, not carrier-pigeon.\n"));
}

// A copy of the program in a folder of its own, beside a stand-in for the windows program.
class LauncherHandOverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The launcher looks for its partner in its own folder, so a copy is used to keep the
        // built windows program out of reach.
        ASSERT_TRUE(QFile::copy(ProgramPath(QStringLiteral("printer-settings")), launcher));
        ASSERT_TRUE(QFile::setPermissions(launcher, QFile::permissions(launcher) | QFile::ExeOwner));
    }

    struct Run {
        int exitCode = -1;
        QString out;
        QString err;
    };

    Run Start(const QStringList& arguments) const {
        QProcess process;
        process.start(launcher, arguments);
        Run run;
        // A program that does not start or finish within 20 seconds leaves exitCode at -1, a value
        // no test expects, so the failure shows in the caller's check.
        if (!process.waitForFinished(20000)) return run;
        run.exitCode = process.exitCode();
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    // Has to come before the two paths, whose initialisers call it.
    ps::test::TempFiles files;
    const QString launcher = files.Path(QStringLiteral("printer-settings"));
    const QString windows = files.Path(QStringLiteral("printer-settings-gui"));
};

TEST_F(LauncherHandOverTest, HandsEveryRunModeWithWindowsOverWithItsArguments) {
    // The script prints its arguments and ends with 7, which differs from the launcher's own error
    // code 2, so a 7 proves that the script ran and that its exit code was passed on.
    files.Write(QStringLiteral("printer-settings-gui"), "#!/bin/sh\necho \"windows: $*\"\nexit 7\n");
    ASSERT_TRUE(QFile::setPermissions(windows, QFile::permissions(windows) | QFile::ExeOwner));
    for (const QStringList& arguments :
         {QStringList{}, QStringList{QStringLiteral("TX-300")},
          QStringList{QStringLiteral("TX-300"), QStringLiteral("1"), QStringLiteral("5")},
          QStringList{QStringLiteral("My Printer"), QStringLiteral("0")}}) {
        const Run run = Start(arguments);
        EXPECT_EQ(run.exitCode, 7) << run.err.toStdString();
        // The shell joins the arguments with single spaces, as join does here. No arguments give
        // "windows: " with nothing after the space.
        EXPECT_EQ(run.out, QStringLiteral("windows: %1\n").arg(arguments.join(QLatin1Char(' '))));
    }
}

// No windows program is written in this test, so the path beside the launcher is empty. The
// message must name that path; what follows it is left open.
TEST_F(LauncherHandOverTest, SaysSoWhenTheWindowsProgramIsMissing) {
    const Run run = Start({QStringLiteral("TX-300"), QStringLiteral("0")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("printer-settings: the windows cannot start: ") + windows))
        << run.err.toStdString();
}

}  // namespace
