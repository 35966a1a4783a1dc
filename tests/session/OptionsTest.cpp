#include "session/Options.h"

#include "platform/InstanceLock.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include "support/TempFiles.h"

#include <unistd.h>

namespace ps {
namespace {

TEST(LocalOptions, DefaultsMissingAndWrittenKeys) {
    test::TempFiles files;
    // A missing file leaves both settings empty, whereas a file that exists gets the defaults for
    // whatever it lacks, even when it is empty or binary. Section and key names match in any
    // letter case.
    const struct {
        const char* content;  // nullptr: no file
        const char* ports;
        const char* scheme;
    } cases[] = {
        {nullptr, "", ""},
        {"[Settings]\n", "LPT1  COM1  _USB", "Scheme\\TX-300_Settings.Dat"},
        {"[Settings]\nDefaultScheme=menus/other.Dat\n", "LPT1  COM1  _USB", "menus/other.Dat"},
        {"[settings]\nlocalports=COM2 _USB\n", "COM2 _USB", "Scheme\\TX-300_Settings.Dat"},
        {"", "LPT1  COM1  _USB", "Scheme\\TX-300_Settings.Dat"},
        {"\x01\x02\xFF\xFE binary", "LPT1  COM1  _USB", "Scheme\\TX-300_Settings.Dat"},
    };
    for (const auto& c : cases) {
        const QString path = files.Path(QStringLiteral("printer-settings.ini"));
        // The rows share one path, so the previous row's file has to go before the row without a
        // file.
        QFile::remove(path);
        if (c.content) files.Write(QStringLiteral("printer-settings.ini"), QByteArray(c.content));
        TIniOptions options;
        options.LoadFromFile(path);
        EXPECT_EQ(options.SettingsLocalPorts(), QLatin1String(c.ports));
        EXPECT_EQ(options.SettingsDefaultScheme(), QLatin1String(c.scheme));
    }
}

TEST(LocalOptions, SaveAndPaths) {
    test::TempFiles files;
    TIniOptions options;
    options.SetSettingsLocalPorts(QStringLiteral("LPT2"));
    options.SetSettingsDefaultScheme(QStringLiteral("a\\b.Dat"));
    const QString path = files.Path(QStringLiteral("o.ini"));
    ASSERT_TRUE(options.SaveToFile(path));
    TIniOptions loaded;
    loaded.LoadFromFile(path);
    EXPECT_EQ(loaded.SettingsLocalPorts(), QStringLiteral("LPT2"));
    EXPECT_EQ(StandAloneMenuFile(QStringLiteral("/opt/ps/bin"), loaded), QStringLiteral("/opt/ps/bin/a/b.Dat"));
    EXPECT_EQ(OptionsFileFor(QStringLiteral("/opt/ps/bin/printer-settings")),
              QStringLiteral("/opt/ps/bin/printer-settings.ini"));
    EXPECT_EQ(StandAloneMenuFile(QStringLiteral("/opt/ps/bin"), TIniOptions()), QStringLiteral("/opt/ps/bin"));
}

TEST(MainViewLockTest, OnlyOneInstanceHoldsTheMainView) {
    const QTemporaryDir folder;
    const QString path = MainViewLock::DefaultPath(folder.path() + QLatin1Char('/'));
    // Constructing a lock claims nothing: both objects exist before either holds it.
    MainViewLock second(path);
    {
        MainViewLock first(path);
        EXPECT_FALSE(second.HeldByAnotherInstance());
        ASSERT_TRUE(first.Claim());
        // The holder does not count itself as another instance.
        EXPECT_FALSE(first.HeldByAnotherInstance());
        EXPECT_TRUE(second.HeldByAnotherInstance());
        // A failed claim takes nothing away from the holder.
        EXPECT_FALSE(second.Claim());
        EXPECT_TRUE(MainViewLock(path).HeldByAnotherInstance());
    }
    // The lock goes with its holder; the file left behind stops nobody.
    EXPECT_TRUE(QFileInfo::exists(path));
    // Held or free depends on a live holder and not on the file's existence.
    EXPECT_FALSE(second.HeldByAnotherInstance());
    EXPECT_TRUE(second.Claim());
}

TEST(MainViewLockTest, LivesInThePrivateFolderWhereNobodyElseCanPlantIt) {
    const QTemporaryDir folder;
    const QString privateFolder = folder.path() + QLatin1Char('/');
    EXPECT_TRUE(MainViewLock::DefaultPath(privateFolder).startsWith(privateFolder));
    // A socket in the shared temporary folder under the old per-user name stops no start.
    QLocalServer planted;
    ASSERT_TRUE(planted.listen(QStringLiteral("printer-settings-main-view-%1").arg(::getuid())));
    MainViewLock lock(MainViewLock::DefaultPath(privateFolder));
    EXPECT_FALSE(lock.HeldByAnotherInstance());
    EXPECT_TRUE(lock.Claim());
    // Without a private folder there is nothing to hold and nothing to find.
    EXPECT_FALSE(MainViewLock(MainViewLock::DefaultPath(QString())).HeldByAnotherInstance());
}

}  // namespace
}  // namespace ps
