#include "dialogs/HoleCheckFiles.h"

#include "emulator/Clock.h"
#include "emulator/PrinterConnection.h"
#include "emulator/PrinterProfile.h"
#include "emulator/VirtualPrinter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

// Readable failure messages (found by argument-dependent lookup in Qt's global namespace):
// texts as they are, byte strings as their first bytes in hex.
inline std::string Shown(const QByteArray& bytes) {
    return bytes.left(48).toHex(' ').toStdString() + (bytes.size() > 48 ? " ..." : "");
}
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << Shown(bytes);
}

namespace ps {
namespace {

QByteArray Hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text));
}

const QByteArray kNozzleCheck = Hex("1B 1D 1E 10 09 81 1B 1D 1F");
const QByteArray kTextLine = QByteArray(20, ' ') + "--  PRINTER HEAD HOLE TEST    END --" + QByteArray(20, ' ');

// What each file must hold: its size, the bytes before the raster (reset, page set-up and
// framed commands in the stated order), the closing bytes after it, and the bodies of the
// framed commands the printer must see.
struct ExpectedFile {
    const char* name;
    qsizetype size;
    QByteArray head;
    QByteArray tail;
    QList<QByteArray> frames;
    int resets;
};

const QByteArray kReset = Hex("1B 40");
const QByteArray kPageSetUp = Hex("1B 55 01 1B 33 18");  // unidirectional, line spacing
const QByteArray kSetCommand = Hex("1B 1D 1E 11 13 01 1B 1D 1F");

const std::array<ExpectedFile, 5> kRasterFiles = {{
    {"HoleCheckA100",
     1343751,
     kReset + kPageSetUp + Hex("1B 4A 5A 1B 4A 5A"),
     kNozzleCheck + Hex("0C"),
     {Hex("10 09 81")},
     1},
    {"HoleCheckA100_2", 417388, kReset + kPageSetUp + kSetCommand, {}, {Hex("11 13 01")}, 1},
    {"HoleCheckQV", 1437614, kReset + kPageSetUp, kNozzleCheck + Hex("0C"), {Hex("10 09 81")}, 1},
    {"HoleCheckA600", 808825, kReset + kPageSetUp, Hex("0C 1B 40"), {}, 2},
    {"HoleCheckA200", 2184665, kReset + kSetCommand + kPageSetUp, Hex("0D 0A 0D 0A 0D 0A 1B 40"), {Hex("11 13 01")}, 2},
}};

QString Name(const ExpectedFile& expected) {
    return QString::fromLatin1(expected.name);
}

// The bit-image bands of a raster: every pass is ESC * 72 nL nH with six bytes a column and a
// carriage return, a band ends with ESC J 24. Counts the bands in which every one of the 48
// nozzles printed its two short lines of 24 dots, and stops at the first byte that is none of
// these.
struct RasterReading {
    int bands = 0;
    int incompleteBands = 0;
    qsizetype consumed = 0;
};

RasterReading ReadRaster(const QByteArray& raster) {
    RasterReading reading;
    std::array<int, 48> dots{};
    const auto at = [&](qsizetype i) { return i < raster.size() ? static_cast<std::uint8_t>(raster[i]) : -1; };
    qsizetype i = 0;
    while (i < raster.size()) {
        if (at(i) == 0x1B && at(i + 1) == '*' && at(i + 2) == 72 && i + 5 <= raster.size()) {
            const qsizetype columns = at(i + 3) + 256 * at(i + 4);
            if (i + 5 + 6 * columns > raster.size()) break;
            for (qsizetype c = 0; c < columns; ++c)
                for (int nozzle = 0; nozzle < 48; ++nozzle)
                    if (at(i + 5 + 6 * c + nozzle / 8) & (0x80 >> (nozzle % 8))) ++dots[static_cast<size_t>(nozzle)];
            i += 5 + 6 * columns;
        } else if (at(i) == 0x0D) {
            ++i;
        } else if (at(i) == 0x1B && at(i + 1) == 'J' && at(i + 2) == 24) {
            ++reading.bands;
            for (const int n : dots)
                if (n != 48) {
                    ++reading.incompleteBands;
                    break;
                }
            dots.fill(0);
            i += 3;
        } else {
            break;
        }
    }
    reading.consumed = i;
    return reading;
}

// The file's bytes with every framed command taken out: what the printer prints.
QByteArray WithoutFrames(QByteArray bytes, const QList<QByteArray>& frames) {
    for (const QByteArray& body : frames) {
        const QByteArray framed = Hex("1B 1D 1E") + body + Hex("1B 1D 1F");
        const qsizetype at = bytes.indexOf(framed);
        if (at >= 0) bytes.remove(at, framed.size());
    }
    return bytes;
}

TEST(HoleCheckFiles, A700IsTheNozzleCheckAndAFramedTextLine) {
    const QByteArray expected = kNozzleCheck + Hex("0D 0A 0D 0A 0D 0A") + Hex("1B 1D 1E") + kTextLine +
                                Hex("1B 1D 1F") + Hex("0D 0A 0D 0A 0D 0A") + Hex("0C") + Hex("1B 40");
    EXPECT_EQ(kTextLine.size(), 76);
    EXPECT_EQ(expected.size(), 106);
    EXPECT_EQ(HoleCheckFileData(QStringLiteral("HoleCheckA700")), expected);
}

TEST(HoleCheckFiles, RasterFilesHaveTheirSizesAndCommandOrder) {
    for (const ExpectedFile& expected : kRasterFiles) {
        SCOPED_TRACE(expected.name);
        const QByteArray data = HoleCheckFileData(Name(expected));
        ASSERT_EQ(data.size(), expected.size);
        EXPECT_TRUE(data.startsWith(expected.head)) << Shown(data);
        EXPECT_TRUE(data.endsWith(expected.tail)) << Shown(data.right(16));
        // Between set-up and closing there is nothing but the bit-image bands of the pattern.
        const QByteArray raster =
            data.sliced(expected.head.size(), data.size() - expected.head.size() - expected.tail.size());
        const RasterReading reading = ReadRaster(raster);
        EXPECT_EQ(reading.consumed, raster.size());
        EXPECT_GE(reading.bands, 10);
        EXPECT_EQ(reading.incompleteBands, 0);
    }
}

TEST(HoleCheckFiles, UnknownNameHasNoData) {
    EXPECT_TRUE(HoleCheckFileData(QStringLiteral("HoleCheckA999")).isEmpty());
    EXPECT_TRUE(HoleCheckFileData(QString()).isEmpty());
}

// The emulated printer receives each file as a print job would bring it, in pieces: it must
// see exactly the framed commands as commands and everything else as printed data.
TEST(HoleCheckFiles, PrinterSeesTheFramedCommandsAndPrintsTheRest) {
    std::vector<ExpectedFile> expectedFiles(kRasterFiles.begin(), kRasterFiles.end());
    expectedFiles.push_back({"HoleCheckA700", 106, kNozzleCheck, Hex("0C 1B 40"), {Hex("10 09 81"), kTextLine}, 1});
    for (const ExpectedFile& expected : expectedFiles) {
        SCOPED_TRACE(expected.name);
        const QByteArray data = HoleCheckFileData(Name(expected));
        ASSERT_EQ(data.size(), expected.size);

        emu::FakeClock clock;
        emu::VirtualPrinter printer(emu::PrinterProfile{}, clock);
        {
            emu::PrinterConnection connection(printer, QStringLiteral("test"));
            for (qsizetype at = 0; at < data.size(); at += 4093)
                connection.Write(QByteArrayView(data).sliced(at, std::min<qsizetype>(4093, data.size() - at)));
        }

        QList<QByteArray> frames;
        for (const emu::ReceivedFrame& frame : printer.Frames()) frames.append(frame.bytes);
        EXPECT_EQ(frames, expected.frames);
        const emu::PrinterState state = printer.State();
        EXPECT_EQ(state.droppedFrameCount, 0);
        EXPECT_EQ(state.resetCount, expected.resets);
        EXPECT_EQ(state.nozzleCheckCount, expected.frames.count(Hex("10 09 81")));
        EXPECT_FALSE(state.headChangeMode);
        const QByteArray printed = WithoutFrames(data, expected.frames);
        EXPECT_EQ(printer.PrintedByteCount(), printed.size());
        EXPECT_EQ(printer.PrintedData(), printed);
    }
}

class HoleCheckWriting : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("user/printer-settings/"));

    static QString FileName(const QString& name) { return name + QStringLiteral(".prn"); }
    QString PathOf(const QString& name) const { return folder + FileName(name); }
    static QByteArray Read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Dates every copy back to 2001, so that a rewrite shows as a new modification time.
    void AgeAll() {
        for (const QString& name : HoleCheckResourceNames()) {
            QFile file(PathOf(name));
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(kOld, QFileDevice::FileModificationTime));
        }
    }
    QDateTime Modified(const QString& name) const {
        return QFileInfo(PathOf(name)).fileTime(QFileDevice::FileModificationTime);
    }
    const QDateTime kOld = QDateTime(QDate(2001, 1, 1), QTime(12, 0));
};

TEST_F(HoleCheckWriting, WritesAllSixIntoANewFolder) {
    QString error = QStringLiteral("not set");
    const HoleCheckFilePaths paths = WriteHoleCheckFiles(folder, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    const QStringList expectedPaths = {paths.a100, paths.a100_2, paths.qv, paths.a600, paths.a700, paths.a200};
    const QStringList names = HoleCheckResourceNames();
    ASSERT_EQ(names.size(), 6);
    for (qsizetype i = 0; i < names.size(); ++i) {
        EXPECT_EQ(expectedPaths[i], PathOf(names[i]));
        EXPECT_EQ(Read(expectedPaths[i]), HoleCheckFileData(names[i])) << names[i].toStdString();
    }
    // Nothing else is left in the folder (no temporary files).
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 6);
}

TEST_F(HoleCheckWriting, UnchangedCopiesAreNotRewritten) {
    WriteHoleCheckFiles(folder, nullptr);
    AgeAll();
    QString error;
    WriteHoleCheckFiles(folder, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    for (const QString& name : HoleCheckResourceNames()) EXPECT_EQ(Modified(name), kOld) << name.toStdString();
}

TEST_F(HoleCheckWriting, DamagedOrMissingCopiesAreRewrittenAlone) {
    WriteHoleCheckFiles(folder, nullptr);
    AgeAll();
    {  // truncated
        QFile file(PathOf(QStringLiteral("HoleCheckA200")));
        ASSERT_TRUE(file.resize(1000));
    }
    {  // same size, one byte changed
        QFile file(PathOf(QStringLiteral("HoleCheckA600")));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(400000);
        file.write("\x55", 1);
    }
    {  // emptied
        QFile file(PathOf(QStringLiteral("HoleCheckA700")));
        ASSERT_TRUE(file.resize(0));
    }
    ASSERT_TRUE(QFile::remove(PathOf(QStringLiteral("HoleCheckA100_2"))));
    AgeAll();  // the damaged ones too, so that only a rewrite changes their time

    QString error;
    WriteHoleCheckFiles(folder, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    const QStringList damaged = {QStringLiteral("HoleCheckA200"), QStringLiteral("HoleCheckA600"),
                                 QStringLiteral("HoleCheckA700"), QStringLiteral("HoleCheckA100_2")};
    for (const QString& name : HoleCheckResourceNames()) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(Read(PathOf(name)), HoleCheckFileData(name));
        if (damaged.contains(name))
            EXPECT_NE(Modified(name), kOld);
        else
            EXPECT_EQ(Modified(name), kOld);
    }
}

TEST_F(HoleCheckWriting, FolderThatCannotBeMadeIsReported) {
    QFile blocker(dir.filePath(QStringLiteral("user")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where a folder should be
    blocker.close();
    QString error;
    const HoleCheckFilePaths paths = WriteHoleCheckFiles(folder, &error);
    EXPECT_TRUE(error.contains(QStringLiteral("Cannot create the folder"))) << error.toStdString();
    EXPECT_TRUE(error.contains(folder)) << error.toStdString();
    EXPECT_EQ(paths.a700, PathOf(QStringLiteral("HoleCheckA700")));
    EXPECT_FALSE(QFileInfo::exists(paths.a700));
}

TEST_F(HoleCheckWriting, FileThatCannotBeWrittenIsNamedAndTheOthersAreWritten) {
    ASSERT_TRUE(QDir().mkpath(PathOf(QStringLiteral("HoleCheckA600"))));  // a folder in the file's place
    QString error;
    const HoleCheckFilePaths paths = WriteHoleCheckFiles(folder, &error);
    EXPECT_TRUE(error.contains(FileName(QStringLiteral("HoleCheckA600")))) << error.toStdString();
    EXPECT_EQ(error.count(QLatin1Char('\n')), 0) << error.toStdString();  // one failure, one line
    EXPECT_EQ(paths.a600, PathOf(QStringLiteral("HoleCheckA600")));
    EXPECT_EQ(Read(paths.a200), HoleCheckFileData(QStringLiteral("HoleCheckA200")));
    EXPECT_EQ(Read(paths.a100), HoleCheckFileData(QStringLiteral("HoleCheckA100")));
}

TEST_F(HoleCheckWriting, NoTemporaryFolderIsReported) {
    QString error;
    const HoleCheckFilePaths paths = WriteHoleCheckFiles(QString(), &error);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(paths.a100.isEmpty());
}

TEST(HoleCheckFolder, TempPathAndProgramNameWithoutExtension) {
    struct Case {
        QString temp, program, folder;
    };
    const Case cases[] = {
        {QStringLiteral("/run/user/1000/"), QStringLiteral("/usr/bin/printer-settings"),
         QStringLiteral("/run/user/1000/printer-settings/")},
        {QStringLiteral("/tmp/u"), QStringLiteral("/opt/ps/printer-settings.exe"),
         QStringLiteral("/tmp/u/printer-settings/")},
        {QStringLiteral("/tmp/u/"), QString(), QStringLiteral("/tmp/u/printer-settings/")},
        {QString(), QStringLiteral("/usr/bin/printer-settings"), QString()},  // no private folder
    };
    for (const Case& c : cases) EXPECT_EQ(HoleCheckFolder(c.temp, c.program), c.folder) << c.program.toStdString();
    // The one-argument form names the folder after the running program.
    EXPECT_EQ(HoleCheckFolder(QStringLiteral("/tmp/u/")), QStringLiteral("/tmp/u/holecheck_files_tests/"));
}

}  // namespace
}  // namespace ps
