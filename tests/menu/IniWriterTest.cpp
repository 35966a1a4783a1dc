/*
 * Writes one INI value into differently shaped files and checks the whole resulting text, then
 * reads the value back through IniFile to show that writer and reader agree.
 */
#include "menu/IniWriter.h"

#include "menu/IniFile.h"

#include <QFile>

#include <gtest/gtest.h>

#include "support/TempFiles.h"

namespace ps {
namespace {

// Reads without text mode, so a carriage return left in the file would show up in the comparison.
QString Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(IniWriter, KeepsEverythingElse) {
    test::TempFiles files;
    // A new key goes after the section's last filled line, before the blank one. Of two equal keys
    // only the first is replaced, which is the one IniFile reads; a commented-out key is left
    // alone, and CR LF becomes LF.
    const struct {
        const char* before;  // nullptr: no file
        const char* after;
    } cases[] = {
        {nullptr, "[ReadPrinter]\nCount=7\n"},
        {"[PrinterInfo]\nPrinterName=TX\n", "[PrinterInfo]\nPrinterName=TX\n[ReadPrinter]\nCount=7\n"},
        {"[readprinter]\ncount = 1\nLast=-1\n", "[readprinter]\nCount=7\nLast=-1\n"},
        {"[ReadPrinter]\nLast=0\n\n[Other]\nCount=1\n", "[ReadPrinter]\nLast=0\nCount=7\n\n[Other]\nCount=1\n"},
        {"; comment\r\n[ReadPrinter]\r\n;Count=3\r\nCount=2\r\nCount=9\r\n",
         "; comment\n[ReadPrinter]\n;Count=3\nCount=7\nCount=9\n"},
    };
    for (const auto& c : cases) {
        const QString path = files.Path(QStringLiteral("p.ini"));
        // All cases share one path, so the previous file must go or the case without a file would
        // find it.
        QFile::remove(path);
        if (c.before) files.Write(QStringLiteral("p.ini"), QByteArray(c.before));
        ASSERT_TRUE(WriteIniString(path, QStringLiteral("ReadPrinter"), QStringLiteral("Count"), QStringLiteral("7")));
        EXPECT_EQ(Read(path), QLatin1String(c.after)) << (c.before ? c.before : "(none)");
        const std::optional<IniFile> ini = IniFile::Open(path);
        EXPECT_EQ(ini->ReadInteger(QStringLiteral("ReadPrinter"), QStringLiteral("Count"), 0), 7);
    }
}

TEST(IniWriter, UnwritableFolderFails) {
    // Folders can't be created under /proc, so this fails even when the tests run as root.
    EXPECT_FALSE(WriteIniString(QStringLiteral("/proc/no/such/folder/p.ini"), QStringLiteral("a"), QStringLiteral("b"),
                                QStringLiteral("c")));
}

}  // namespace
}  // namespace ps
