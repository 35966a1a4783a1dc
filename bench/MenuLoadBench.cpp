// Loading a large menu file: global settings and 5,000 items in four languages, beside
// QSettings reading the same keys of the same file, so that one run gives the ratio.

#include "menu/GlobalString.h"
#include "menu/Scheme.h"
#include "platform/RecordingUi.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Builds the menu text in memory, with the items shared evenly among five lists and numbered from
// 1 in each. 5,000 items give 1,000 per list; a remainder after dividing by five is dropped. Each
// serialEvery-th item of a list gets a SERIAL rule and the others an ENUM rule.
QByteArray LargeMenu(int items, int serialEvery) {
    QByteArray text = "[GlobalSettings]\nPrinterName=Quillory TX-300\nSettingCommand=A100\n";
    // sections and patterns are matched by index, so a list must stand at the same place in both.
    const char* sections[] = {"BaseSection", "AdvanceSection", "MaintenanceSection", "SubGroup01", "SubGroup02"};
    const char* patterns[] = {"BaseItem%02d", "AdvanceItem%02d", "MaintenanceItem%02d", "SubGroup01Item%02d",
                              "SubGroup02Item%02d"};
    const int perList = items / 5;
    for (int list = 0; list < 5; ++list) {
        text += QByteArray("[") + sections[list] + "]\nItemCount=" + QByteArray::number(perList) + "\n";
        for (int i = 1; i <= perList; ++i) {
            // The number is padded to two digits but never cut: 7 gives BaseItem07 and 1000 gives
            // BaseItem1000. ReadSameKeysWithQSettings builds its group names the same way and
            // would find nothing if the two drifted apart.
            text += "[" + QString::asprintf(patterns[list], i).toLatin1() + "]\n";
            text += "TaskIndex=" + QByteArray::number(i) + "\nName=Item" + QByteArray::number(i) +
                    "\nIcon=01_LINE_SPACING\n";
            // Every text is written in four languages, which makes the file larger than what a
            // reader of one language needs.
            for (const char* lang : {"CN", "CHT", "EN", "JP"}) {
                text += QByteArray("Title.") + lang + "=行间距 line spacing " + QByteArray::number(i) + "\n";
                text += QByteArray("Note.") + lang + "=设置行间距 the distance between lines\n";
            }
            text += "GetInstruction=24\nSetInstruction=1B 1D 1E 04 22\nParameterCount=1\n";
            // Zero is tested first because it means no SERIAL items and would otherwise be a
            // modulo by zero. With 6, items 6, 12 up to 996 are SERIAL: 166 per list, 830 in all.
            if (serialEvery == 0 || i % serialEvery != 0) {
                text += "RuleType=ENUM\n";
                // The doubled backslash puts a backslash and the letter r into the file, not a
                // carriage return, so the whole rule stays on one line.
                for (const char* lang : {"CN", "CHT", "EN", "JP"})
                    text += QByteArray("Rule.") + lang + "=0=1/6 inch\\r1=1/8 inch\\r2=7/72 inch\\r3=1/3 inch\n";
            } else {
                text += "RuleType=SERIAL\n";
                // Min 0 to Max 255 in steps of 1 is the series of 256 values.
                for (const char* lang : {"CN", "CHT", "EN", "JP"})
                    text += QByteArray("Rule.") + lang +
                            "=Min=0\\rMax=255\\rStep=1\\rDisplayAdd=0\\rmmMultiply=0.1\\rTitle= dots\n";
            }
            text += "Default=1\nSubGroup=0\n";
        }
    }
    return text;
}

// Writes the menu to a file and loads it as start-up does: global settings, then the items.
void RunLoad(benchmark::State& state, const QByteArray& menu) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("menu.Dat"));
    QFile file(path);
    // An empty menu is how SampleShapedMenu reports that the sample file could not be opened.
    if (menu.isEmpty() || !file.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot make the menu file");
        return;
    }
    file.write(menu);
    // Closed before the loop, so that the loader finds the whole text on disk.
    file.close();
    // The messages are made once, outside the timed loop.
    const ps::TGlobalString messages = ps::TGlobalString::BuiltIn(ps::TProgramLanguage::plEN);
    for (auto _ : state) {
        // A new object for each pass, so nothing loaded earlier can shorten the next load. Its
        // construction and destruction are part of the measured time.
        ps::TSchemeOptions2 scheme(messages);
        scheme.LoadFromFile(path);
        scheme.LoadPrinterMenu(path);
        benchmark::DoNotOptimize(scheme.GetItemLength(100));
    }
    // Millions of bytes, not units of 1,048,576.
    state.counters["file_MB"] = static_cast<double>(menu.size()) / 1e6;
}

// The keys the menu loader reads, read through QSettings: the global settings, each list's
// count and each item's keys in the English texts. QSettings keeps a file it has parsed while
// the file is unchanged, so every pass reads a copy under a new name.
const char* const kGlobalKeys[] = {"PrinterName",
                                   "MenuVersion",
                                   "SectionCount",
                                   "EnterInstruction",
                                   "SaveInstruction",
                                   "InstructionTail",
                                   "GetInstructionClass",
                                   "AffirmReadDisable",
                                   "ReadOnLastFail",
                                   "TimeOutItem",
                                   "TimeOutPage",
                                   "WriteReadDelay",
                                   "ReadMenuDelay",
                                   "SleepBeforeRead",
                                   "ClearBeforeReadMenu",
                                   "MultiReadRetry",
                                   "CleanSleeptime",
                                   "DeepcleanSleeptime",
                                   "RollercleanTime",
                                   "ChangeHeadTime",
                                   "ChangeBoxTime",
                                   "DeepcleanIntervaltime",
                                   "LastDeepcleantime",
                                   "NewPrinterSleeptime",
                                   "DriverVersion",
                                   "WebAddress",
                                   "SettingCommand",
                                   "PrinterType",
                                   "LenBM",
                                   "LenLock",
                                   "ReturnPrefix"};

// Adds up text lengths and numbers, so the result depends on every value read and the caller can
// keep the reads from being optimised away. Opening the file is part of the function and so of the
// measured time.
std::int64_t ReadSameKeysWithQSettings(const QString& path) {
    QSettings ini(path, QSettings::IniFormat);
    std::int64_t read = 0;
    // A key the file lacks gives an empty text and adds 0, but its lookup is still paid for.
    for (const char* key : kGlobalKeys)
        read += ini.value(QStringLiteral("GlobalSettings/") + QLatin1String(key)).toString().size();
    // The menus made here have no SubGroup64 section. Its count falls back to 0, so that list
    // costs a single lookup.
    const char* sections[] = {"BaseSection", "AdvanceSection", "MaintenanceSection",
                              "SubGroup01",  "SubGroup02",     "SubGroup64"};
    const char* prefixes[] = {"BaseItem",       "AdvanceItem",    "MaintenanceItem",
                              "SubGroup01Item", "SubGroup02Item", "SubGroup64Item"};
    for (int list = 0; list < 6; ++list) {
        const int count = ini.value(QLatin1String(sections[list]) + QStringLiteral("/ItemCount"), 0).toInt();
        for (int i = 1; i <= count; ++i) {
            // Inside the group the keys are relative to the item. Each beginGroup needs its
            // endGroup, or the next item's group would be nested in this one.
            ini.beginGroup(QLatin1String(prefixes[list]) + (i < 10 ? QStringLiteral("0") : QString()) +
                           QString::number(i));
            read += ini.value(QStringLiteral("TaskIndex"), 0).toInt();
            for (const char* key :
                 {"Name", "Icon", "Title.EN", "Note.EN", "GetInstruction", "SetInstruction", "RuleType", "Rule.EN"})
                read += ini.value(QLatin1String(key)).toString().size();
            // List 2 is MaintenanceSection, the only list for which Explain is read.
            if (list == 2) read += ini.value(QStringLiteral("Explain.EN")).toString().size();
            for (const char* key : {"ParameterCount", "Default", "SubGroup"})
                read += ini.value(QLatin1String(key), 0).toInt();
            ini.endGroup();
        }
    }
    return read;
}

void RunQSettings(benchmark::State& state, const QByteArray& menu) {
    QTemporaryDir dir;
    if (menu.isEmpty()) {
        state.SkipWithError("cannot make the menu file");
        return;
    }
    int pass = 0;
    for (auto _ : state) {
        // Writing the copy is not timed; only opening and reading it is.
        state.PauseTiming();
        const QString path = dir.filePath(QStringLiteral("menu%1.Dat").arg(++pass));
        QFile file(path);
        // A failed open skips the write, and a short write counts as a failure too. The result is
        // acted on after ResumeTiming, so the pause is ended on the failure path as well.
        const bool written = file.open(QIODevice::WriteOnly) && file.write(menu) == menu.size();
        file.close();
        state.ResumeTiming();
        if (!written) {
            state.SkipWithError("cannot make the menu file");
            return;
        }
        benchmark::DoNotOptimize(ReadSameKeysWithQSettings(path));
    }
}

// state.range(0): every n-th item has a SERIAL rule of 256 values with millimetre titles (0: none;
// 6 is about the share of SERIAL items in the sample menu, whose series are shorter).
void BM_LoadMenu5000Items(benchmark::State& state) {
    RunLoad(state, LargeMenu(5000, static_cast<int>(state.range(0))));
}
// The QSettings benchmark below has the same arguments, so results with equal arguments come from
// identical text and can be divided.
BENCHMARK(BM_LoadMenu5000Items)->Arg(0)->Arg(6)->Arg(2)->Unit(benchmark::kMillisecond);
void BM_QSettingsMenu5000Items(benchmark::State& state) {
    RunQSettings(state, LargeMenu(5000, static_cast<int>(state.range(0))));
}
BENCHMARK(BM_QSettingsMenu5000Items)->Arg(0)->Arg(6)->Arg(2)->Unit(benchmark::kMillisecond);

// 5,000 items made of the sample menu's own items, taken in turn: its mix of ENUM and SERIAL
// rules, texts in four languages and value counts.
QByteArray SampleShapedMenu(int items) {
    QFile sample(QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings.Dat"));
    if (!sample.open(QIODevice::ReadOnly)) return {};
    // Each body holds an item's lines without its section header, since the item gets a new name
    // and number below.
    QList<QByteArray> bodies;
    QByteArray globals;
    // Null until the first section header, so lines before it are dropped.
    QByteArray* current = nullptr;
    QByteArray scratch;
    for (const QByteArray& line : sample.readAll().split('\n')) {
        if (line.startsWith('[')) {
            // For "[BaseItem01]" the bracket is at index 11, so 10 characters from index 1 give
            // BaseItem01.
            const QByteArray name = line.mid(1, line.indexOf(']') - 1);
            // Sections starting with BaseItem00 or BaseItem99 are not taken as items; their lines
            // go to scratch.
            const bool item = name.contains("Item") && !name.startsWith("BaseItem00") && !name.startsWith("BaseItem99");
            if (item) {
                bodies.append(QByteArray());
                // Taken again after each append, because growing the list may move its elements
                // and leave an older pointer dangling.
                current = &bodies.last();
            } else {
                // The global settings are kept with their header. Other sections go to scratch,
                // which is never read; among them are the sample's list sections, whose counts are
                // replaced below.
                current = name == "GlobalSettings" ? &globals : &scratch;
                if (current == &globals) globals += line + '\n';
            }
            continue;
        }
        if (current) *current += line + '\n';
    }
    QByteArray text = globals;
    const char* sections[] = {"BaseSection", "AdvanceSection", "MaintenanceSection", "SubGroup01", "SubGroup02"};
    const char* prefixes[] = {"BaseItem", "AdvanceItem", "MaintenanceItem", "SubGroup01Item", "SubGroup02Item"};
    const int perList = items / 5;
    int next = 0;
    // Without any bodies the loop is skipped, which also keeps the modulo below from dividing by
    // zero.
    for (int list = 0; list < 5 && !bodies.isEmpty(); ++list) {
        text += QByteArray("[") + sections[list] + "]\nItemCount=" + QByteArray::number(perList) + "\n";
        for (int i = 1; i <= perList; ++i) {
            text += QByteArray("[") + prefixes[list] + (i < 10 ? "0" : "") + QByteArray::number(i) + "]\n";
            // next runs on across the lists and does not restart. With 60 bodies, say, the second
            // list would begin at 1000 % 60, body 40. Keys such as TaskIndex are repeated as the
            // sample has them.
            text += bodies[next++ % bodies.size()];
        }
    }
    return text;
}

void BM_LoadSampleShapedMenu5000Items(benchmark::State& state) {
    RunLoad(state, SampleShapedMenu(5000));
}
BENCHMARK(BM_LoadSampleShapedMenu5000Items)->Unit(benchmark::kMillisecond);
void BM_QSettingsSampleShapedMenu5000Items(benchmark::State& state) {
    // The same text as the benchmark above, so the two times give the ratio for the sample's mix
    // of items.
    RunQSettings(state, SampleShapedMenu(5000));
}
BENCHMARK(BM_QSettingsSampleShapedMenu5000Items)->Unit(benchmark::kMillisecond);

}  // namespace
