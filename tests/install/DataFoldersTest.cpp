// The data folders and their order: the user's own, the installed share folder beside the
// program's, the program's folder (the build tree); and the programs' data found through them.

#include "backends/Backends.h"
#include "platform/DataFolders.h"
#include "platform/Spooler.h"
#include "session/Options.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "support/ScopedEnv.h"
#include "support/TempFiles.h"

namespace ps {
namespace {

using test::ScopedEnv;

// Checks where data files are looked for and which copy wins. DataFolders turns the program's
// folder into an ordered list, and the Find functions walk that list for a file, a folder, the
// options file or the menu file. The later tests build a small installation in a temporary folder
// and point XDG_DATA_HOME into it. The last ones go through MakeBackends, which shows that the
// emulated printer's menu and the spooler's driver folders follow the same order.
TEST(DataFolders, UserThenInstalledShareThenProgramFolder) {
    ScopedEnv data("XDG_DATA_HOME", "/x/data");
    EXPECT_EQ(DataFolders(QStringLiteral("/opt/ps/bin")),
              (QStringList{QStringLiteral("/x/data/printer-settings"), QStringLiteral("/opt/ps/share/printer-settings"),
                           QStringLiteral("/opt/ps/bin")}));
    // The share folder is the sibling of the program's folder, so a trailing slash must not count
    // as one more level: /usr/bin/ still gives /usr/share.
    EXPECT_EQ(DataFolders(QStringLiteral("/usr/bin/"))[1], QStringLiteral("/usr/share/printer-settings"));
}

TEST(DataFolders, RelativeOrUnsetXdgDataHomeMeansTheHomeFolder) {
    // A null value, an empty one and a relative path must all end at the same fallback; the XDG
    // base directory rules accept absolute paths only.
    for (const QByteArray& value : {QByteArray(), QByteArray(""), QByteArray("relative/data")}) {
        ScopedEnv data("XDG_DATA_HOME", value);
        EXPECT_EQ(UserDataFolder(), QDir::homePath() + QStringLiteral("/.local/share/printer-settings"));
    }
}

// An unpacked installation: root/home/.local/share, root/usr/bin, root/usr/share.
class DataTree : public ::testing::Test {
protected:
    // Creates the program's folder and nothing else. The user and share folders appear when a test
    // puts something there, so their absence is covered as well.
    DataTree() : m_data("XDG_DATA_HOME", m_files.Path(QStringLiteral("home/.local/share")).toUtf8()) {
        QDir().mkpath(Bin());
    }
    QString Bin() const { return m_files.Path(QStringLiteral("usr/bin")); }
    QString User(const QString& relative) const {
        return m_files.Path(QStringLiteral("home/.local/share/printer-settings/") + relative);
    }
    QString Share(const QString& relative) const {
        return m_files.Path(QStringLiteral("usr/share/printer-settings/") + relative);
    }
    QString InBin(const QString& relative) const { return Bin() + QLatin1Char('/') + relative; }
    // Creates the parent folders first and reports success when the whole content was taken, so
    // that callers can assert on it and a failed setup is not mistaken for a failed search.
    static bool Put(const QString& path, const QByteArray& content = "x") {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }
    // Copies a real menu file from the source tree. QFile::copy does not overwrite, so a second
    // call for the same path returns false.
    static bool PutSample(const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        return QFile::copy(QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings_v1.Dat"), path);
    }
    QStringList Folders() const { return DataFolders(Bin()); }

    // Must stay declared before m_data: members are initialised in this order, and m_data takes
    // its value from a path in m_files.
    test::TempFiles m_files;
    ScopedEnv m_data;
};

// The copies are added from the last folder in the order to the first, so each new one has to
// change the answer. Added the other way round, the user's copy would win from the start and the
// remaining steps would show nothing.
TEST_F(DataTree, TheFirstFolderThatHoldsTheFileWins) {
    const QString name = QStringLiteral("Scheme/A_Settings.Dat");
    EXPECT_EQ(FindDataFile(Folders(), name), QString());
    ASSERT_TRUE(Put(InBin(name)));
    EXPECT_EQ(FindDataFile(Folders(), name), InBin(name));
    ASSERT_TRUE(Put(Share(name)));
    EXPECT_EQ(FindDataFile(Folders(), name), Share(name));
    ASSERT_TRUE(Put(User(name)));
    EXPECT_EQ(FindDataFile(Folders(), name), User(name));
    // Windows-style separators, as menu paths in options files are written.
    EXPECT_EQ(FindDataFile(Folders(), QStringLiteral("Scheme\\A_Settings.Dat")), User(name));
    // An empty name must find nothing, although joined to a folder it would name the folder
    // itself.
    EXPECT_EQ(FindDataFile(Folders(), QString()), QString());
}

// The same name is a folder in the user's place and a plain file in the installed share. Each
// search has to pass over the wrong kind and go on, not stop at the first match by name.
TEST_F(DataTree, FilesAndFoldersAreTold) {
    ASSERT_TRUE(QDir().mkpath(User(QStringLiteral("drivers"))));
    ASSERT_TRUE(Put(Share(QStringLiteral("drivers"))));  // a file, not a folder
    EXPECT_EQ(FindDataFolder(Folders(), QStringLiteral("drivers")), User(QStringLiteral("drivers")));
    EXPECT_EQ(FindDataFile(Folders(), QStringLiteral("drivers")), Share(QStringLiteral("drivers")));
}

TEST_F(DataTree, StandAloneOptionsAndMenuComeFromTheDataFolders) {
    const QString program = InBin(QStringLiteral("printer-settings"));
    TIniOptions options;
    options.SetSettingsDefaultScheme(QStringLiteral("Scheme\\TX-310_Settings.Dat"));
    // Nothing installed: beside the program, as in the build tree.
    EXPECT_EQ(FindOptionsFile(Folders(), program), InBin(QStringLiteral("printer-settings.ini")));
    // Unlike FindDataFile, which answers with an empty string, this falls back to a path beside
    // the program even though no such file exists yet.
    EXPECT_EQ(FindStandAloneMenuFile(Folders(), Bin(), options), InBin(QStringLiteral("Scheme/TX-310_Settings.Dat")));

    ASSERT_TRUE(Put(Share(QStringLiteral("printer-settings.ini"))));
    ASSERT_TRUE(Put(Share(QStringLiteral("Scheme/TX-310_Settings.Dat"))));
    EXPECT_EQ(FindOptionsFile(Folders(), program), Share(QStringLiteral("printer-settings.ini")));
    EXPECT_EQ(FindStandAloneMenuFile(Folders(), Bin(), options), Share(QStringLiteral("Scheme/TX-310_Settings.Dat")));

    ASSERT_TRUE(Put(User(QStringLiteral("Scheme/TX-310_Settings.Dat"))));
    EXPECT_EQ(FindStandAloneMenuFile(Folders(), Bin(), options), User(QStringLiteral("Scheme/TX-310_Settings.Dat")));
    // Without options the menu file is the program's folder itself, which no loader accepts.
    EXPECT_EQ(FindStandAloneMenuFile(Folders(), Bin(), TIniOptions()), Bin());
}

// Chooses the emulator and gives the other variables a null value, so that settings in the
// environment of whoever runs the tests do not steer MakeBackends. Bases are constructed first, so
// the folder tree and XDG_DATA_HOME are ready before these.
class BackendsFromDataTree : public DataTree {
protected:
    ScopedEnv m_backend{"PRINTER_SETTINGS_BACKEND", "emulator"};
    ScopedEnv m_usb{"PRINTER_SETTINGS_USB", QByteArray()};
    ScopedEnv m_menu{"PRINTER_SETTINGS_EMULATOR_MENU", QByteArray()};
    ScopedEnv m_drivers{"PRINTER_SETTINGS_DRIVERS", QByteArray()};
    ScopedEnv m_printers{"PRINTER_SETTINGS_PRINTERS", QByteArray()};
};

TEST_F(BackendsFromDataTree, TheEmulatedPrinterAndTheDriversComeFromTheInstalledShare) {
    ASSERT_TRUE(PutSample(Share(QStringLiteral("Scheme/TX-300_Settings_v1.Dat"))));
    ASSERT_TRUE(PutSample(Share(QStringLiteral("drivers/3/TX-300_Settings.Dat"))));
    QString error;
    const std::unique_ptr<Backends> backends = MakeBackends(Bin(), m_files.Path(QStringLiteral("run")), &error);
    ASSERT_TRUE(backends) << error.toStdString();
    EXPECT_TRUE(backends->emulator);
    // The driver folder is drivers itself, not the subfolder 3 that holds the file.
    EXPECT_EQ(backends->spooler->DriverDirectory(), Share(QStringLiteral("drivers")));

    EXPECT_EQ(backends->spooler->DriverDirectories(), QStringList{Share(QStringLiteral("drivers"))});

    // A user's own drivers folder is searched first, the installed one after it.
    ASSERT_TRUE(QDir().mkpath(User(QStringLiteral("drivers/3"))));
    // The backends are made anew after the tree has changed, so the test does not ask an existing
    // spooler to notice a new folder.
    const std::unique_ptr<Backends> own = MakeBackends(Bin(), m_files.Path(QStringLiteral("run")), &error);
    ASSERT_TRUE(own) << error.toStdString();
    EXPECT_EQ(own->spooler->DriverDirectories(),
              (QStringList{User(QStringLiteral("drivers")), Share(QStringLiteral("drivers"))}));

    // PRINTER_SETTINGS_DRIVERS names the only one.
    ScopedEnv chosen("PRINTER_SETTINGS_DRIVERS", m_files.Path(QStringLiteral("mine")).toUtf8());
    const std::unique_ptr<Backends> named = MakeBackends(Bin(), m_files.Path(QStringLiteral("run")), &error);
    ASSERT_TRUE(named) << error.toStdString();
    // The folder mine is never created, yet it is listed: a folder named by the variable is taken
    // as given, and neither the user's nor the installed one is added to it.
    EXPECT_EQ(named->spooler->DriverDirectories(), QStringList{m_files.Path(QStringLiteral("mine"))});
}

TEST_F(BackendsFromDataTree, AMissingSampleMenuIsNamedWithTheFoldersSearched) {
    QString error;
    EXPECT_FALSE(MakeBackends(Bin(), m_files.Path(QStringLiteral("run")), &error));
    EXPECT_TRUE(error.contains(QLatin1String("Scheme/TX-300_Settings_v1.Dat"))) << error.toStdString();
    // Share of an empty name ends in a slash; chopping one character leaves the folder as the
    // message writes it.
    EXPECT_TRUE(error.contains(Share(QString()).chopped(1))) << error.toStdString();
    EXPECT_TRUE(error.contains(Bin())) << error.toStdString();
}

}  // namespace
}  // namespace ps
