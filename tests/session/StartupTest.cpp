#include "session/Startup.h"

#include "comm/AppContext.h"
#include "platform/Clock.h"
#include "platform/Environment.h"
#include "platform/RecordingUi.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "support/FolderEnvironment.h"
#include "support/TempFiles.h"

namespace ps {
namespace {

using test::FolderEnvironment;

TEST(CommandLineTest, Cases) {
    const struct {
        QStringList args;
        bool hasArguments;
        const char* printer;
        int runMode;
        int itemIndex;
    } cases[] = {
        {{}, false, "", 100, 0},
        {{QStringLiteral("TX-300")}, true, "TX-300", 100, 0},
        {{QStringLiteral("TX-300"), QStringLiteral("357")}, true, "TX-300", 101, 0},
        {{QStringLiteral("TX-300"), QStringLiteral("-1")}, true, "TX-300", 255, 0},
        {{QStringLiteral("TX-300"), QStringLiteral("abc"), QStringLiteral("4")}, true, "TX-300", 0, 4},
        {{QStringLiteral("TX-300"), QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("more")},
         true,
         "TX-300",
         1,
         0},
        {{QStringLiteral("TX-300"), QStringLiteral("$63"), QStringLiteral("-2")}, true, "TX-300", 99, -2},
    };
    for (const auto& c : cases) {
        const CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.hasArguments, c.hasArguments);
        EXPECT_EQ(line.printerName, QLatin1String(c.printer));
        EXPECT_EQ(line.runMode, c.runMode) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(line.currentItemIndex, c.itemIndex);
    }
}

TEST(CommandLineTest, HelpAndVersionOnlyAsTheFirstArgument) {
    // Just the first word is looked at, with exact letter case. Anything unrecognised there, such
    // as -v, counts as a printer name and leads to a normal run.
    const struct {
        QStringList args;
        ProgramRequest request;
    } cases[] = {
        {{}, ProgramRequest::Run},
        {{QStringLiteral("--help")}, ProgramRequest::Help},
        {{QStringLiteral("-h"), QStringLiteral("TX-300")}, ProgramRequest::Help},
        {{QStringLiteral("--version")}, ProgramRequest::Version},
        {{QStringLiteral("--version"), QStringLiteral("--help")}, ProgramRequest::Version},
        // A printer may be called anything; after it, the words are a run mode and an index.
        {{QStringLiteral("TX-300"), QStringLiteral("--version")}, ProgramRequest::Run},
        {{QStringLiteral("TX-300"), QStringLiteral("--help")}, ProgramRequest::Run},
        {{QStringLiteral("--Version")}, ProgramRequest::Run},
        {{QStringLiteral("-v")}, ProgramRequest::Run},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirstArgumentRequest(c.args), c.request) << c.args.join(QLatin1Char(' ')).toStdString();
}

TEST(PrinterFileNameTest, NamesStayInsideTheFolder) {
    EXPECT_EQ(PrinterFileName(QStringLiteral("TX-300")), QStringLiteral("TX-300"));
    // Both kinds of slash become underscores, which leaves the dots harmless as part of one long
    // name.
    EXPECT_EQ(PrinterFileName(QStringLiteral("../../etc/passwd")), QStringLiteral(".._.._etc_passwd"));
    EXPECT_EQ(PrinterFileName(QStringLiteral("\\\\server\\queue")), QStringLiteral("__server_queue"));
    // Two dots alone contain nothing to replace but would name the parent folder, so an underscore
    // goes in front.
    EXPECT_EQ(PrinterFileName(QStringLiteral("..")), QStringLiteral("_.."));
    EXPECT_EQ(PrinterFileName(QString()), QStringLiteral("_"));
    EXPECT_EQ(PrinterFileName(QStringLiteral("a\nb")), QStringLiteral("a_b"));

    // Two names of 300 characters that differ in the last one. Cutting both to the limit would
    // make them equal and let two printers share their files, so the shortened name must also
    // depend on the part cut off.
    const QString longA = QString(300, QLatin1Char('a'));
    const QString longB = QString(299, QLatin1Char('a')) + QLatin1Char('b');
    EXPECT_LE(PrinterFileName(longA).toUtf8().size(), 180);
    EXPECT_NE(PrinterFileName(longA), PrinterFileName(longB));
    // The limit counts UTF-8 bytes, not characters: 200 of these take three bytes each, 600 in
    // all.
    const QString chinese = QString(200, QChar(0x6253));
    EXPECT_LE(PrinterFileName(chinese).toUtf8().size(), 180);
}

TEST(ApplyCommandLineTest, DerivesThePerPrinterFiles) {
    test::TempFiles files;
    FolderEnvironment env(files.Dir() + QLatin1Char('/'));
    RecordingUi ui;
    FakeClock clock;
    AppContext context(TGlobalString::BuiltIn(TProgramLanguage::plEN), ui, env, clock);
    QString error;
    ASSERT_TRUE(
        ApplyCommandLine(context, {QStringLiteral("Bank/Printer"), QStringLiteral("99"), QStringLiteral("3")}, error));
    EXPECT_EQ(context.printerName, QStringLiteral("Bank/Printer"));
    EXPECT_EQ(context.runMode, 99);
    EXPECT_EQ(context.currentPageId, 99);
    EXPECT_EQ(context.currentItemIndex, 3);
    EXPECT_EQ(context.printerFileStem, files.Dir() + QStringLiteral("/Quillory Printer/Bank_Printer"));
    EXPECT_EQ(context.programIniFile, context.printerFileStem + QStringLiteral(".ini"));
    EXPECT_TRUE(QFileInfo(files.Dir() + QStringLiteral("/Quillory Printer")).isDir());
}

TEST(ApplyCommandLineTest, RemovesWhatInterruptedWritesOfThePrinterFilesLeft) {
    test::TempFiles files;
    FolderEnvironment env(files.Dir() + QLatin1Char('/'));
    RecordingUi ui;
    FakeClock clock;
    AppContext context(TGlobalString::BuiltIn(TProgramLanguage::plEN), ui, env, clock);
    ASSERT_TRUE(QDir().mkpath(files.Dir() + QStringLiteral("/Quillory Printer")));
    const QString folder = QStringLiteral("Quillory Printer/");
    // Leftovers have the stem, with or without .ini or .DAT, followed by a dot and six random
    // characters.
    const QStringList stale = {folder + QStringLiteral("TX-300.a1B2c3"), folder + QStringLiteral("TX-300.ini.Zz9Yy8"),
                               folder + QStringLiteral("TX-300.DAT.q0W9e8")};
    // Near misses that must survive: the real ini file, a leftover of another printer, and a
    // suffix of eight characters instead of six.
    const QStringList kept = {folder + QStringLiteral("TX-300.ini"), folder + QStringLiteral("TX-310.ini.Zz9Yy8"),
                              folder + QStringLiteral("TX-300.DAT.toolong7")};
    for (const QString& name : stale + kept) {
        QFile file(files.Write(name, "x"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Dated a day back so that the files look abandoned and not like a write in progress.
        // setFileTime works on an open file, hence the open above.
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    }
    QString error;
    ASSERT_TRUE(ApplyCommandLine(context, {QStringLiteral("TX-300"), QStringLiteral("100")}, error));
    for (const QString& name : stale) EXPECT_FALSE(QFileInfo::exists(files.Path(name))) << name.toStdString();
    for (const QString& name : kept) EXPECT_TRUE(QFileInfo::exists(files.Path(name))) << name.toStdString();
}

TEST(ApplyCommandLineTest, WithoutArgumentsNothingIsTouched) {
    test::TempFiles files;
    FolderEnvironment env(files.Dir() + QLatin1Char('/'));
    RecordingUi ui;
    FakeClock clock;
    AppContext context(TGlobalString::BuiltIn(TProgramLanguage::plEN), ui, env, clock);
    QString error;
    ASSERT_TRUE(ApplyCommandLine(context, {}, error));
    // The context still receives the default run mode, although no printer is set.
    EXPECT_EQ(context.runMode, 100);
    EXPECT_TRUE(context.printerName.isEmpty());
    EXPECT_TRUE(context.printerFileStem.isEmpty());
    // Without a printer there are no files to place, so not even the folder is created.
    EXPECT_FALSE(QFileInfo::exists(files.Dir() + QStringLiteral("/Quillory Printer")));
}

TEST(ApplyCommandLineTest, NoPrivateFolderIsAnError) {
    // Braces are needed here: with parentheses the line would declare a function instead of an
    // object.
    FolderEnvironment env{QString()};
    RecordingUi ui;
    FakeClock clock;
    AppContext context(TGlobalString::BuiltIn(TProgramLanguage::plEN), ui, env, clock);
    QString error;
    // With no folder for the printer's files the call fails and explains why, instead of going on
    // with paths that lead nowhere.
    EXPECT_FALSE(ApplyCommandLine(context, {QStringLiteral("P")}, error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(ProgramIniTest, ReadCounterAndLastResult) {
    test::TempFiles files;
    FolderEnvironment env(files.Dir() + QLatin1Char('/'));
    RecordingUi ui;
    FakeClock clock;
    AppContext context(TGlobalString::BuiltIn(TProgramLanguage::plEN), ui, env, clock);
    // Any number other than zero counts as true for Last, so -1 and 1 mean the same. A missing or
    // unreadable file gives zero and false.
    const struct {
        const char* content;  // nullptr: no file
        int count;
        bool last;
    } cases[] = {
        {nullptr, 0, false},
        {"[ReadPrinter]\nCount=12\nLast=-1\n", 12, true},
        {"[ReadPrinter]\nCount=3\nLast=1\n", 3, true},
        {"[ReadPrinter]\nCount=3\nLast=0\n", 3, false},
        {"\x01\x02\xff binary", 0, false},
    };
    for (const auto& c : cases) {
        context.programIniFile = files.Path(QStringLiteral("p.ini"));
        QFile::remove(context.programIniFile);
        if (c.content) files.Write(QStringLiteral("p.ini"), QByteArray(c.content));
        // The same context serves all rows, so missing values must be written as defaults and not
        // skipped: the binary row follows a count of 3 and still has to end at 0.
        ReadProgramIni(context);
        EXPECT_EQ(context.readCounter, c.count);
        EXPECT_EQ(context.lastReadResult, c.last);
    }
}

TEST(LanguageIdTest, FromLocaleNames) {
    // The encoding after the dot plays no part; language and region decide. Each Chinese region
    // has its own id, so none of them may be folded into another.
    EXPECT_EQ(LanguageIdFromLocaleName(QStringLiteral("zh_CN.UTF-8")), 0x0804);
    EXPECT_EQ(LanguageIdFromLocaleName(QStringLiteral("zh_SG")), 0x1004);
    EXPECT_EQ(LanguageIdFromLocaleName(QStringLiteral("zh_TW.UTF-8")), 0x0404);
    EXPECT_EQ(LanguageIdFromLocaleName(QStringLiteral("zh_HK")), 0x0C04);
    EXPECT_EQ(LanguageIdFromLocaleName(QStringLiteral("zh_MO")), 0x1404);
    EXPECT_EQ(LanguageIdFromLocaleName(QStringLiteral("ja_JP.eucJP")), 0x0411);
    EXPECT_EQ(LanguageIdFromLocaleName(QStringLiteral("en_US.UTF-8")), 0x0409);
    // The C locale names no language and falls back to US English.
    EXPECT_EQ(LanguageIdFromLocaleName(QStringLiteral("C")), 0x0409);
}

}  // namespace
}  // namespace ps
