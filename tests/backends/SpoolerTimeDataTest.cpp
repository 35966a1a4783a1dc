// The per-printer "TimeData" store and the spoolers' default folders.

#include "backends/common/SpoolerFolders.h"
#include "backends/common/TimeDataStore.h"

#include "support/ScopedEnv.h"
#include "support/TempFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include <ostream>

namespace ps {
namespace {

class TimeDataStoreTest : public testing::Test {
protected:
    QString Folder() const { return m_files.Path(QStringLiteral("state/printer-settings")); }
    // Builds a new store on each call, so values are shared between stores only through the files
    // in Folder().
    TimeDataStore Store() const { return TimeDataStore(Folder()); }

    test::TempFiles m_files;
};

TEST_F(TimeDataStoreTest, ValueRoundTripsAndIsReplaced) {
    const TimeDataStore store = Store();
    // A printer without a value gives no optional at all, unlike the stored empty value at the end
    // of this test.
    EXPECT_FALSE(store.Get(QStringLiteral("TX-300")).has_value());
    // "2024" in little-endian UTF-16, split into pieces because a hex escape takes all hex digits
    // that follow: "\x00" directly before "0" would be read as one escape. The explicit 8 keeps
    // the NUL bytes.
    const QByteArray utf16(
        "2\x00"
        "0\x00"
        "2\x00"
        "4\x00",
        8);
    ASSERT_TRUE(store.Set(QStringLiteral("TX-300"), utf16));
    EXPECT_EQ(store.Get(QStringLiteral("TX-300")), utf16);
    // Going from eight bytes to one shows that the old value is replaced whole, with no tail left
    // behind it.
    ASSERT_TRUE(store.Set(QStringLiteral("TX-300"), "x"));
    EXPECT_EQ(store.Get(QStringLiteral("TX-300")), QByteArray("x"));
    ASSERT_TRUE(store.Set(QStringLiteral("TX-300"), {}));
    EXPECT_EQ(store.Get(QStringLiteral("TX-300")), QByteArray());
}

TEST_F(TimeDataStoreTest, FolderIsCreatedForTheUserAlone) {
    ASSERT_TRUE(Store().Set(QStringLiteral("TX-300"), "x"));
    const QFileInfo folder(Folder());
    ASSERT_TRUE(folder.isDir());
    // Masks out the owner's rights, so any right for the group or for others makes the result
    // differ from the empty set.
    EXPECT_EQ(folder.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                      QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
              QFileDevice::Permissions());
}

struct NameCase {
    // Plain ASCII for test output, as the names themselves can be 300 characters long or not
    // ASCII.
    const char* label;
    QString name;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.label;
}

// WithParamInterface adds just the parameter. TestWithParam would bring in a second testing::Test
// base beside the one from TimeDataStoreTest.
class TimeDataNameTest : public TimeDataStoreTest, public testing::WithParamInterface<NameCase> {};

TEST_P(TimeDataNameTest, FileStaysInTheFolderAndRoundTrips) {
    const TimeDataStore store = Store();
    const QString name = GetParam().name;
    // The three checks below keep a printer name from acting as a path, from making a hidden or
    // "..", entry, and from passing the usual Linux limit of 255 bytes. That limit counts bytes:
    // 300 Chinese characters take 900 in UTF-8.
    const QString fileName = TimeDataStore::FileNameFor(name);
    EXPECT_FALSE(fileName.contains(QLatin1Char('/')));
    EXPECT_FALSE(fileName.startsWith(QLatin1Char('.')));
    EXPECT_LE(fileName.toUtf8().size(), 255);

    ASSERT_TRUE(store.Set(name, name.toUtf8()));
    EXPECT_EQ(store.Get(name), name.toUtf8());
    // Exactly one file, and it is directly in the folder.
    const QStringList entries = QDir(Folder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    // Hidden entries are listed too, so a temporary file left by Set would also show up here.
    EXPECT_EQ(entries, QStringList{fileName});
    // Compared in canonical form, which resolves ".." steps and links before the folders are
    // matched.
    EXPECT_EQ(QFileInfo(store.FilePath(name)).canonicalPath(), QFileInfo(Folder()).canonicalFilePath());
}

INSTANTIATE_TEST_SUITE_P(
    Names, TimeDataNameTest,
    testing::Values(
        NameCase{"plain", QStringLiteral("TX-300")}, NameCase{"blanks", QStringLiteral("Quillory TX-300 (copy 1)")},
        NameCase{"parent-steps", QStringLiteral("../../escape")}, NameCase{"dot-dot", QStringLiteral("..")},
        NameCase{"dot", QStringLiteral(".")}, NameCase{"slashes", QStringLiteral("a/b/../c")},
        NameCase{"absolute", QStringLiteral("/etc/passwd")}, NameCase{"unc", QStringLiteral("\\\\server\\TX-300")},
        NameCase{"chinese", QStringLiteral("打印机 TX-300")},
        NameCase{"percent", QStringLiteral("name%2Fwith%percent")},
        NameCase{"300-ascii", QString(300, QLatin1Char('n'))}, NameCase{"300-chinese", QString(300, QChar(0x6253))},
        NameCase{"300-slashes-dots", QString(150, QLatin1Char('/')) + QString(150, QLatin1Char('.'))}));

// Each group would collide under a simpler scheme. Turning '/' into "%2F" without escaping '%'
// merges "a/b" with "a%2Fb", replacing odd characters with '_' merges "a/b" with "a_b", and
// cutting at a fixed length merges the two long names, which differ only in character 301.
TEST_F(TimeDataStoreTest, DifferentNamesGiveDifferentFiles) {
    const QString longName(300, QLatin1Char('n'));
    const QStringList names = {
        QStringLiteral("a/b"),       QStringLiteral("a%2Fb"),     QStringLiteral("a_b"),
        QStringLiteral("a b"),       QStringLiteral("a.b"),       QStringLiteral("a%2Eb"),
        longName + QLatin1Char('1'), longName + QLatin1Char('2'), QString(100, QLatin1Char('x')) + QStringLiteral("~")};
    QSet<QString> files;
    for (const QString& name : names) files.insert(TimeDataStore::FileNameFor(name));
    // A set drops duplicates, so one shared file name would make it smaller than the list.
    EXPECT_EQ(files.size(), names.size());
}

TEST_F(TimeDataStoreTest, NamesDifferingInCaseShareTheValue) {
    // Printer names match without regard to case in the spoolers.
    const TimeDataStore store = Store();
    ASSERT_TRUE(store.Set(QStringLiteral("TX-300"), "x"));
    EXPECT_EQ(store.Get(QStringLiteral("tx-300")), QByteArray("x"));
}

TEST_F(TimeDataStoreTest, RefusedValuesLeaveNothingBehind) {
    const TimeDataStore store = Store();
    EXPECT_FALSE(store.Set({}, "x"));
    // The limit is inclusive: one byte more is refused, while exactly kMaxTimeDataBytes is
    // accepted at the end. The Get in between shows that the refused value left no entry.
    EXPECT_FALSE(store.Set(QStringLiteral("TX-300"), QByteArray(kMaxTimeDataBytes + 1, 'x')));
    EXPECT_FALSE(store.Get(QStringLiteral("TX-300")).has_value());
    EXPECT_TRUE(store.Set(QStringLiteral("TX-300"), QByteArray(kMaxTimeDataBytes, 'x')));
}

TEST_F(TimeDataStoreTest, OversizedFileIsNotRead) {
    const TimeDataStore store = Store();
    ASSERT_TRUE(store.Set(QStringLiteral("TX-300"), "x"));
    // Written past the store, since Set would refuse this size. Get therefore needs its own check
    // on what it finds on disk.
    QFile file(store.FilePath(QStringLiteral("TX-300")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(kMaxTimeDataBytes + 1, 'x'));
    // Flushes the buffered bytes, so that Get sees the full size.
    file.close();
    EXPECT_FALSE(store.Get(QStringLiteral("TX-300")).has_value());
}

TEST_F(TimeDataStoreTest, UnwritableFolderFailsTheWrite) {
    // A file where the folder should be.
    const QString blocker = m_files.Write(QStringLiteral("blocker"), "x");
    // A folder cannot be made below an ordinary file, even by root, whereas removed write
    // permission would not stop root.
    EXPECT_FALSE(TimeDataStore(blocker + QStringLiteral("/sub")).Set(QStringLiteral("TX-300"), "x"));
}

// --- Default folders ---

using test::ScopedEnv;

TEST(SpoolerFoldersTest, FoldersFollowTheXdgVariables) {
    // Named objects, so that both variables stay set until the end of the test; a temporary would
    // be gone before the checks.
    ScopedEnv state("XDG_STATE_HOME", "/x/state");
    ScopedEnv data("XDG_DATA_HOME", "/x/data");
    EXPECT_EQ(DefaultSpoolerStateDirectory(), QStringLiteral("/x/state/printer-settings"));
    EXPECT_EQ(DefaultDriverDirectory(), QStringLiteral("/x/data/printer-settings/drivers"));
}

TEST(SpoolerFoldersTest, UnsetOrRelativeVariablesMeanTheHomeFolder) {
    // The XDG rules accept absolute paths only, so a relative value must give the same folders
    // under the home directory as no value at all.
    for (const QByteArray& value : {QByteArray(), QByteArray("relative/dir")}) {
        ScopedEnv state("XDG_STATE_HOME", value);
        ScopedEnv data("XDG_DATA_HOME", value);
        EXPECT_EQ(DefaultSpoolerStateDirectory(), QDir::homePath() + QStringLiteral("/.local/state/printer-settings"));
        EXPECT_EQ(DefaultDriverDirectory(),
                  QDir::homePath() + QStringLiteral("/.local/share/printer-settings/drivers"));
    }
}

}  // namespace
}  // namespace ps
