// Start-up finds a printer's menu for any queue: the driver's file, the data folders, what an
// earlier start found, the model the printer reports, the menu the printer carries. When none
// serves, or the printer or the spooler is not there, the user is told what is missing, in every
// run mode, and the printer gets nothing but (at most) the model query.

#include "backends/linux/CupsSpooler.h"
#include "base/TextFormat.h"
#include "menu/IniFile.h"
#include "menu/IniWriter.h"
#include "platform/InstanceLock.h"
#include "session/MenuLookup.h"
#include "session/Startup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include "support/EmulatorRig.h"
#include "support/SocketQueue.h"

namespace ps {
namespace {

// PS_SOURCE_DIR must be a string literal from the build, since it is joined to the path at compile
// time.
const QString kMenuV0 = QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings.Dat");
// This menu is also the one the emulated printer hands over on request further down.
const QString kMenuV1 = QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings_v1.Dat");
const QString kRaw = test::kRawQueueMakeAndModel;

QString UniqueLockName() {
    // The static folder lasts until the program ends, so it outlives the locks made in it. The
    // random name gives each start a lock file of its own, and starts cannot block one another.
    static const QTemporaryDir folder;
    return folder.filePath(QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".lock"));
}

// A socket queue "Q" whose start-up runs in a run mode, with the menu model made afresh.
class SocketQueue : public test::SocketQueue {
public:
    using test::SocketQueue::SocketQueue;

    // Runs one start-up on the same files and queue as the starts before it. Old boxes are dropped
    // and the menu is emptied, so a menu found afterwards was loaded by this start. The lock lives
    // for this call only. Recorded commands are not cleared here; a test that looks at the
    // commands of a second start calls ClearRecords first.
    StartupOutcome Start(const char* runMode, const QString& printer = QStringLiteral("Q")) {
        rig.ui.boxes.clear();
        rig.context->menu.reset();
        const MainViewLock lock(UniqueLockName());
        return RunStartup(*rig.context, {printer, QLatin1String(runMode)}, lock);
    }

    QString Remembered(const QString& key) const {
        // Opens the file afresh on each call and so sees what a start has written to disk. A file
        // that cannot be opened reads as an empty string.
        const std::optional<IniFile> ini = IniFile::Open(rig.context->programIniFile);
        return ini ? ini->ReadString(QStringLiteral("PrinterInfo"), key, {}) : QString();
    }
};

// The raw queue's make-and-model does not lead to a menu, so the first start has to ask. The
// answer is kept with the make-and-model it was given for, and changing that on the queue makes
// the kept answer invalid.
TEST(MenuLookup, RawQueueFindsTheReportedModelsMenuAndRemembersIt) {
    SocketQueue queue;
    queue.PutInDataFolder(kMenuV0, QStringLiteral("Scheme/TX-300_Settings.Dat"));
    EXPECT_EQ(queue.Start("0").next, StartupOutcome::Next::MainView);
    EXPECT_TRUE(queue.rig.ui.boxes.isEmpty());
    EXPECT_EQ(queue.Commands(), QStringList{QStringLiteral("04 0F")});  // the model query and nothing else
    EXPECT_EQ(queue.rig.context->menuFile,
              queue.rig.context->dataFolders[0] + QStringLiteral("/Scheme/TX-300_Settings.Dat"));
    // A filled item shows that the menu was parsed, not just that its path was chosen.
    EXPECT_GT(queue.rig.context->menu->GetItemLength(100), 0);
    EXPECT_EQ(queue.Remembered(QStringLiteral("PrinterName")), QStringLiteral("TX-300"));
    EXPECT_EQ(queue.Remembered(QStringLiteral("MakeAndModel")), kRaw);

    // The second start asks nothing.
    queue.rig.printer->ClearRecords();
    EXPECT_EQ(queue.Start("0").next, StartupOutcome::Next::MainView);
    EXPECT_TRUE(queue.Commands().isEmpty()) << queue.Commands().join(QLatin1Char('|')).toStdString();
    EXPECT_GT(queue.rig.context->menu->GetItemLength(100), 0);

    // Another make-and-model on the queue: the printer is asked again.
    queue.SetMakeAndModel(QStringLiteral("Generic Text-Only Printer"));
    EXPECT_EQ(queue.Start("0").next, StartupOutcome::Next::MainView);
    // The records were cleared before the second start, which sent nothing, so this one query
    // belongs to the third.
    EXPECT_EQ(queue.Commands(), QStringList{QStringLiteral("04 0F")});
}

// A remembered file is tried before the printer is asked; when it fails to load, the search goes
// on and replaces the entry.
TEST(MenuLookup, RememberedMenuThatNoLongerLoadsAsksAgain) {
    SocketQueue queue;
    queue.PutInDataFolder(kMenuV0, QStringLiteral("TX-300_Settings.Dat"));
    ASSERT_EQ(queue.Start("0").next, StartupOutcome::Next::MainView);
    // The remembered file now names a menu version the program does not know.
    const QString broken = queue.rig.dir.filePath(QStringLiteral("broken.Dat"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[GlobalSettings]\nMenuVersion=7\n");
    file.close();
    // Only MenuFile is changed. The remembered make-and-model still matches the queue, so the
    // entry is used and it is the load that fails.
    WriteIniString(queue.rig.context->programIniFile, QStringLiteral("PrinterInfo"), QStringLiteral("MenuFile"),
                   broken);
    queue.rig.printer->ClearRecords();
    EXPECT_EQ(queue.Start("0").next, StartupOutcome::Next::MainView);
    EXPECT_EQ(queue.Commands(), QStringList{QStringLiteral("04 0F")});
    EXPECT_EQ(queue.Remembered(QStringLiteral("MenuFile")),
              queue.rig.context->dataFolders[0] + QStringLiteral("/TX-300_Settings.Dat"));
}

// Only the menu already here (the command line's --offline): before a start asked the raw
// queue's printer for its model nothing is known, and nothing is sent; afterwards the remembered
// file serves, and one that no longer loads is reported but not forgotten.
TEST(MenuLookup, KnownOnlySendsNothingAndForgetsNothing) {
    SocketQueue queue;
    queue.PutInDataFolder(kMenuV0, QStringLiteral("Scheme/TX-300_Settings.Dat"));
    AppContext& context = *queue.rig.context;
    QString error;
    // LoadMenuOfPrinter is called directly in this test, so the command line that names the queue
    // is applied by hand first.
    ASSERT_TRUE(ApplyCommandLine(context, {QStringLiteral("Q")}, error));
    EXPECT_EQ(LoadMenuOfPrinter(context, error, MenuAsk::KnownOnly), MenuLoad::NotKnown);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(queue.Commands().isEmpty()) << queue.Commands().join(QLatin1Char('|')).toStdString();
    // Not knowing the menu is no answer to remember: the entry stays empty and the next start
    // still asks.
    EXPECT_TRUE(queue.Remembered(QStringLiteral("MakeAndModel")).isEmpty());

    ASSERT_EQ(queue.Start("0").next, StartupOutcome::Next::MainView);  // asks the model, remembers the file
    queue.rig.printer->ClearRecords();
    ASSERT_TRUE(ApplyCommandLine(context, {QStringLiteral("Q")}, error));
    EXPECT_EQ(LoadMenuOfPrinter(context, error, MenuAsk::KnownOnly), MenuLoad::Loaded);
    EXPECT_GT(context.menu->GetItemLength(100), 0);

    const QString broken = queue.rig.dir.filePath(QStringLiteral("broken.Dat"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[GlobalSettings]\nMenuVersion=7\n");
    file.close();
    WriteIniString(context.programIniFile, QStringLiteral("PrinterInfo"), QStringLiteral("MenuFile"), broken);
    // Unlike a normal start, which replaces such an entry, this load stops at the version it does
    // not know and leaves the entry pointing at the file.
    EXPECT_EQ(LoadMenuOfPrinter(context, error, MenuAsk::KnownOnly), MenuLoad::UnknownVersion);
    EXPECT_EQ(queue.Remembered(QStringLiteral("MenuFile")), broken);
    EXPECT_TRUE(queue.Commands().isEmpty()) << queue.Commands().join(QLatin1Char('|')).toStdString();
}

TEST(MenuLookup, FilesThatNeedNoQuestion) {
    const struct {
        const char* makeAndModel;
        const char* where;  // in the data folder, or "drivers" for the driver's folder
    } cases[] = {
        {"Quillory TX-300", "drivers"},
        {"Quillory TX-300", "TX-300_Settings.Dat"},
        {"Quillory TX-300", "Scheme/TX-300_Settings.Dat"},
    };
    // A new queue for each case, so that no file remembered from the case before can serve.
    for (const auto& c : cases) {
        // The make-and-model holds the model name here, which is enough to find the menu file
        // without a query.
        SocketQueue queue(kMenuV0, QLatin1String(c.makeAndModel));
        if (QLatin1String(c.where) == QLatin1String("drivers")) {
            // QFile::copy creates no folders, so the path has to exist first.
            QDir().mkpath(queue.rig.dir.filePath(QStringLiteral("drivers/3")));
            ASSERT_TRUE(QFile::copy(kMenuV0, queue.rig.dir.filePath(QStringLiteral("drivers/3/TX-300_Settings.Dat"))));
        } else {
            queue.PutInDataFolder(kMenuV0, QLatin1String(c.where));
        }
        EXPECT_EQ(queue.Start("0").next, StartupOutcome::Next::MainView) << c.where;
        EXPECT_TRUE(queue.Commands().isEmpty()) << c.where;
        EXPECT_GT(queue.rig.context->menu->GetItemLength(100), 0) << c.where;
    }
}

// Each step says that it served (doctor tells it), and the model the printer reported is
// remembered for its queue alone.
TEST(MenuLookup, TheSearchSaysWhichStepServed) {
    // Loads once and hands back what the search recorded. It checks with EXPECT because a
    // GoogleTest ASSERT returns without a value and cannot stand in a lambda that returns one.
    const auto load = [](SocketQueue& queue) {
        AppContext& context = *queue.rig.context;
        QString error;
        EXPECT_TRUE(ApplyCommandLine(context, {QStringLiteral("Q")}, error));
        MenuSearch search;
        EXPECT_EQ(LoadMenuOfPrinter(context, error, MenuAsk::Printer, &search), MenuLoad::Loaded)
            << error.toStdString();
        return search;
    };
    using Source = MenuSearch::Source;
    {
        SocketQueue queue(kMenuV0, QStringLiteral("Quillory TX-300"));
        QDir().mkpath(queue.rig.dir.filePath(QStringLiteral("drivers/3")));
        ASSERT_TRUE(QFile::copy(kMenuV0, queue.rig.dir.filePath(QStringLiteral("drivers/3/TX-300_Settings.Dat"))));
        const MenuSearch search = load(queue);
        EXPECT_EQ(search.source, Source::DriverFile);
        EXPECT_TRUE(MenuSourceText(search).startsWith(QStringLiteral("the driver's menu file ")))
            << MenuSourceText(search).toStdString();
    }
    {
        SocketQueue queue(kMenuV0, QStringLiteral("Quillory TX-300"));
        queue.PutInDataFolder(kMenuV0, QStringLiteral("TX-300_Settings.Dat"));
        EXPECT_EQ(load(queue).source, Source::DataFolder);
    }
    {
        SocketQueue queue;
        queue.PutInDataFolder(kMenuV0, QStringLiteral("Scheme/TX-300_Settings.Dat"));
        // Two loads on one queue take different steps: the first asks the printer, the second is
        // served by what the first remembered.
        const MenuSearch asked = load(queue);
        EXPECT_EQ(asked.source, Source::ModelQuery);
        EXPECT_TRUE(MenuSourceText(asked).endsWith(QStringLiteral("for the model TX-300 the printer reported")))
            << MenuSourceText(asked).toStdString();
        EXPECT_EQ(load(queue).source, Source::Remembered);
        const QString ini = queue.rig.context->programIniFile;
        EXPECT_EQ(RememberedModel(ini, kRaw), std::optional<QString>(QStringLiteral("TX-300")));
        EXPECT_EQ(ProgramIniFileOf(queue.rig.context->env, QStringLiteral("Q")), ini);
        // The model is bound to the make-and-model text, so another text looked up in the same
        // file finds nothing.
        EXPECT_EQ(RememberedModel(ini, QStringLiteral("Generic Text-Only Printer")), std::nullopt);
    }
    {
        // No file is put in a folder here, so the search goes on until it takes the menu from the
        // printer.
        SocketQueue queue(kMenuV1);
        const MenuSearch fetched = load(queue);
        EXPECT_EQ(fetched.source, Source::PrinterMenu);
        EXPECT_TRUE(MenuSourceText(fetched).startsWith(QStringLiteral("the printer's own menu")))
            << MenuSourceText(fetched).toStdString();
    }
}

// With no file at hand, the model is asked with 04 0F and the menu fetched with 06 03, in that
// order. The fetched bytes are stored unchanged as a file, so the second start needs no command at
// all.
TEST(MenuLookup, VersionOneMenuIsFetchedThroughTheDriverChannel) {
    SocketQueue queue(kMenuV1);
    ASSERT_EQ(queue.Start("0").next, StartupOutcome::Next::MainView);
    EXPECT_TRUE(queue.rig.ui.boxes.isEmpty());
    EXPECT_EQ(queue.Commands(), (QStringList{QStringLiteral("04 0F"), QStringLiteral("06 03")}));
    QFile stored(queue.rig.context->menuFile), original(kMenuV1);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), original.readAll());
    EXPECT_EQ(queue.rig.context->menu->GlobalInfos().MenuVersion, 1);

    queue.rig.printer->ClearRecords();
    ASSERT_EQ(queue.Start("0").next, StartupOutcome::Next::MainView);
    EXPECT_TRUE(queue.Commands().isEmpty());
}

// Every run mode that loads a menu tells what is missing, and nothing but the model query goes
// out.
TEST(MenuLookup, NothingFoundIsToldInEveryRunMode) {
    for (const char* mode : {"1", "100", "0", "101", "102"}) {
        SocketQueue queue;
        emu::FaultPlan silent;
        // The emulator still records what it receives but does not answer.
        silent.silent = true;
        queue.rig.printer->SetFaults(silent);
        EXPECT_EQ(queue.Start(mode).next, StartupOutcome::Next::Exit) << mode;
        ASSERT_EQ(queue.rig.ui.boxes.size(), 1) << mode;
        const QString text = queue.rig.ui.boxes[0].text;
        EXPECT_TRUE(
            text.startsWith(QStringLiteral("No menu was found for printer \"Q\" (it did not answer the model query)")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(queue.rig.context->dataFolders[0])) << text.toStdString();
        // With no model known, the advice uses the placeholder MODEL; once the printer has
        // reported one, its name takes that place, as the next test shows.
        EXPECT_TRUE(text.contains(QStringLiteral("MODEL_Settings.Dat"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("PRINTER_SETTINGS_DRIVERS"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("communication error"))) << text.toStdString();
        EXPECT_EQ(queue.rig.ui.boxes[0].icon, MsgIcon::Error);
        // One entry in the list also means that the unanswered query is not repeated and no menu
        // is requested.
        EXPECT_EQ(queue.Commands(), QStringList{QStringLiteral("04 0F")}) << mode;
    }
}

TEST(MenuLookup, ReportedModelWithoutMenuIsNamed) {
    SocketQueue queue;
    // The silence applies to the menu request alone, so the model query is still answered and the
    // message can name the model.
    queue.rig.printer->SetFaults([] {
        emu::FaultPlan plan;
        plan.silent = true;
        plan.onlyFor = QByteArray("\x06\x03", 2);  // the printer carries no menu it would send
        return plan;
    }());
    EXPECT_EQ(queue.Start("101").next, StartupOutcome::Next::Exit);
    ASSERT_EQ(queue.rig.ui.boxes.size(), 1);
    EXPECT_TRUE(queue.rig.ui.boxes[0].text.contains(QStringLiteral("(it reports the model \"TX-300\")")))
        << queue.rig.ui.boxes[0].text.toStdString();
    EXPECT_TRUE(queue.rig.ui.boxes[0].text.contains(QStringLiteral("put TX-300_Settings.Dat in ")));
}

// A paused queue: the printer is not asked, and the user is told it cannot be reached.
TEST(MenuLookup, OfflinePrinterIsToldAndNothingIsSent) {
    // With or without a menu file in the data folder the outcome is the same: a version 1 file
    // found there does not let the start go on while the queue is paused.
    for (const bool versionOneDriverFile : {false, true}) {
        SocketQueue queue(kMenuV1, QStringLiteral("Quillory TX-300"));
        queue.SetQueue(QStringLiteral("Quillory TX-300"), true);
        if (versionOneDriverFile) queue.PutInDataFolder(kMenuV1, QStringLiteral("TX-300_Settings.Dat"));
        EXPECT_EQ(queue.Start("101").next, StartupOutcome::Next::Exit);
        ASSERT_EQ(queue.rig.ui.boxes.size(), 1);
        EXPECT_EQ(queue.rig.ui.boxes[0].text, queue.rig.context->messages.PrinterNotFound) << versionOneDriverFile;
        EXPECT_TRUE(queue.Commands().isEmpty()) << versionOneDriverFile;
    }
}

TEST(MenuLookup, UnknownPrinterIsToldAndNothingIsSent) {
    for (const char* mode : {"1", "100", "101"}) {
        SocketQueue queue;
        EXPECT_EQ(queue.Start(mode, QStringLiteral("Nobody")).next, StartupOutcome::Next::Exit) << mode;
        ASSERT_EQ(queue.rig.ui.boxes.size(), 1) << mode;
        EXPECT_EQ(queue.rig.ui.boxes[0].text,
                  FormatText(queue.rig.context->messages.PrinterUnknown, {QStringLiteral("Nobody")}));
        EXPECT_TRUE(queue.rig.ui.boxes[0].text.startsWith(
            QStringLiteral("The print spooler knows no printer named \"Nobody\"")));
        EXPECT_TRUE(queue.Commands().isEmpty()) << mode;
    }
}

TEST(MenuLookup, SpoolerThatCannotBeReachedIsTold) {
    for (const char* mode : {"1", "100", "101"}) {
        SocketQueue queue;
        CupsSpoolerOptions options;
        // Nothing normally listens on port 1 of the local machine, so the connection fails.
        options.server = QStringLiteral("127.0.0.1:1");
        CupsSpooler unreachable(options);
        // The context gets a bare pointer to a local object, which has to live through the start
        // below.
        queue.rig.context->spooler = &unreachable;
        EXPECT_EQ(queue.Start(mode).next, StartupOutcome::Next::Exit) << mode;
        ASSERT_EQ(queue.rig.ui.boxes.size(), 1) << mode;
        EXPECT_TRUE(queue.rig.ui.boxes[0].text.startsWith(QStringLiteral("The print spooler cannot be reached")))
            << queue.rig.ui.boxes[0].text.toStdString();
        EXPECT_TRUE(queue.Commands().isEmpty()) << mode;
    }
}

TEST(MenuLookup, MessagesInEveryLanguageNameWhatIsMissing) {
    for (const std::uint16_t languageId : {0x0804, 0x0404, 0x0409, 0x0411}) {
        SocketQueue queue;
        queue.rig.context->messages = TGlobalString::Load(languageId);
        queue.rig.context->printerName = QStringLiteral("Q");
        // The search result is filled in by hand, so the wording of each language is tested
        // without a start or a query.
        MenuSearch search;
        search.outcome = MenuSearch::Outcome::NotFound;
        search.model = QStringLiteral("TX-900");
        search.searched = {QStringLiteral("/folder/one"), QStringLiteral("/folder/two")};
        const QString text = MenuSearchMessage(*queue.rig.context, search);
        // These parts must survive translation: the queue, the model, both folders joined by a
        // comma, and the name of the file to supply.
        for (const char* part :
             {"Q", "TX-900", "/folder/one, /folder/two", "TX-900_Settings.Dat", "PRINTER_SETTINGS_DRIVERS"})
            EXPECT_TRUE(text.contains(QLatin1String(part))) << part << " in " << text.toStdString();
        // Without a model the text has to say that the printer gave no answer.
        search.model.reset();
        EXPECT_EQ(MenuSearchMessage(*queue.rig.context, search).contains(queue.rig.context->messages.MenuModelNoAnswer),
                  true);
        for (const MenuSearch::Outcome outcome :
             {MenuSearch::Outcome::UnknownPrinter, MenuSearch::Outcome::SpoolerUnreachable}) {
            search.outcome = outcome;
            const QString told = MenuSearchMessage(*queue.rig.context, search);
            // A leftover %s would mean that a translation has a placeholder no argument filled.
            EXPECT_TRUE(told.contains(QStringLiteral("Q")) && !told.contains(QStringLiteral("%s")))
                << told.toStdString();
        }
    }
}

}  // namespace
}  // namespace ps
