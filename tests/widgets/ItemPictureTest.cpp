/*
 * Checks the item pictures through their lookup functions, as rendered pixels, and as source files
 * on disk. The name table drives both the parameterized suite, which judges one picture at a time,
 * and the plain tests that look at the set as a whole. Pixels are compared in one format, ARGB32,
 * so that equality does not depend on how a pixmap is stored. Pixmaps need a running
 * QGuiApplication, and the disk tests need the source tree that PS_SOURCE_DIR names. The contact
 * sheet is written only when an environment variable asks for it.
 */
#include "widgets/ItemPicture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace {

// Every picture name the main view can ask for, spelled as the menu files and the program use
// them.
const char* const kNames[] = {
    "00_ADVANCE",           "01_LINE_SPACING",   "02_FORM_LENGTH",   "03_FORM_LOCK",
    "04_HEAD_BLANK",        "05_BACK_HEADBLANK", "06_PEELING_POS",   "07_COMPRESS",
    "08_PAGE_SKIP",         "09_PRT_SPEED",      "10_PRT_DIRECTION", "11_LOAD_PAPER",
    "12_QUIET_MODE",        "13_AUTO_LF",        "14_COPY_MODE",     "15_HIGH_QUALITY",
    "16_EMULATION",         "17_CHAR_MODE",      "18_FONT",          "19_ENG_PITCH",
    "20_CHI_PITCH",         "21_SLASH_ZERO",     "22_INTL_CHAR",     "23_CHAR_SET",
    "24_BAUD_RATE",         "25_PARITY",         "26_DATA_BIT",      "27_STOP_BIT",
    "28_PROTOCOL",          "29_HEAD_PIN",       "30_PIN_SWITCH",    "31_PAPER_SIGN",
    "32_LEFT_SPACE",        "33_GRADIENT",       "34_BLACK_SIGN",    "35_LANGUAGE",
    "36_BLACK_SIGN_POS",    "37_EJECTDIR",       "40_CUT_POS_FEED",  "41_COVER_DETECT",
    "42_FORM_WIDTH",        "43_CUTTER_SET",     "44_ERROR_BEEP",    "45_CODE_PAGE",
    "46_SELF_CHECK_FONT",   "47_INVOICE_TYPE",   "99_MAINTENANCE",   "100_SETTINGS",
    "INK_ADJUST",           "INK_BEARING_CLEAN", "INK_BOTTOM_CLEAN", "INK_CHANGEBOX",
    "INK_CHANGEHEAD",       "INK_CLEAN",         "INK_DEEPCLEAN",    "INK_DRY",
    "INK_HOLECHECK",        "INK_HORIZONTAL",    "INK_SELFTEST",     "INK_TIMER",
    "INKJET_FEEDPRECISION",
};

QString Name(const char* name) {
    return QString::fromLatin1(name);
}

// PS_SOURCE_DIR has to be a string literal, because it is joined to the path by literal
// concatenation.
QString PicturesDir() {
    return QStringLiteral(PS_SOURCE_DIR "/resources/pictures");
}

// Does not report a missing picture: an unknown name gives a null image, and two null images
// compare equal. Tests that rely on equality therefore also check that the picture was found or is
// not null.
QImage ImageOf(const QString& name) {
    return ps::LoadItemPicture(name).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Counts pixels with an alpha of 65 or more, so that faint anti-aliased edges do not make a
// drawing look fuller than it is. A null image has no rows and gives 0.
int OpaquePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 64) ++count;
    return count;
}

// The parameter is a pointer into kNames, whose literals last for the whole run, so nothing is
// copied or freed.
class EveryPicture : public testing::TestWithParam<const char*> {};

TEST_P(EveryPicture, LoadsAt46By38AndIsNotBlank) {
    bool found = false;
    const QPixmap picture = ps::LoadItemPicture(Name(GetParam()), &found);
    ASSERT_TRUE(found);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), 46);
    EXPECT_EQ(picture.height(), 38);
    const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    // Drawn on a transparent background: a real drawing covers a fair share of it.
    const int opaque = OpaquePixels(image);
    // The area is 46 * 38 = 1748 pixels and the integer division gives 174, so at least 175 pixels
    // must be covered.
    EXPECT_GT(opaque, 46 * 38 / 10) << GetParam();
    // At least one pixel must stay mostly transparent; a drawing with a filled background would
    // reach 1748 and fail.
    EXPECT_LT(opaque, 46 * 38) << GetParam();
    // Some of it is the dark outline colour, some the accent colour.
    QSet<QRgb> colours;
    // Only fully opaque pixels count. The half-transparent edge of a single-colour shape would
    // otherwise add colours of its own and let that drawing pass.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255) colours.insert(image.pixel(x, y));
    EXPECT_GE(colours.size(), 2) << GetParam();
}

TEST_P(EveryPicture, FallbackIsNotUsed) {
    // Starts as true so that the test also fails if the function leaves the flag unwritten.
    bool usedFallback = true;
    EXPECT_FALSE(ps::LoadItemPictureOrFallback(Name(GetParam()), &usedFallback).isNull());
    EXPECT_FALSE(usedFallback);
}

// The picture name becomes the end of the test name. GoogleTest accepts only letters, digits and
// underscores there and wants each name once, which binds every entry of kNames.
INSTANTIATE_TEST_SUITE_P(ItemPicture, EveryPicture, testing::ValuesIn(kNames),
                         [](const testing::TestParamInfo<const char*>& param) { return std::string(param.param); });

TEST(ItemPicture, NamesListsEveryPictureOnce) {
    const QStringList names = ps::ItemPictureNames();
    // Equal sizes together with each name being contained mean that the two lists hold the same
    // names, with no repeats and nothing extra. The contains call respects case, so the spelling
    // has to match too.
    EXPECT_EQ(names.size(), static_cast<qsizetype>(std::size(kNames)));
    for (const char* name : kNames) EXPECT_TRUE(names.contains(Name(name))) << name;
}

TEST(ItemPicture, LookupIgnoresCase) {
    const QImage reference = ImageOf(QStringLiteral("INK_CLEAN"));
    for (const QString& name :
         {QStringLiteral("ink_clean"), QStringLiteral("Ink_Clean"), QStringLiteral("iNK_cLEAN")}) {
        bool found = false;
        const QPixmap picture = ps::LoadItemPicture(name, &found);
        EXPECT_TRUE(found) << name.toStdString();
        // Comparing pixels shows that the other spelling leads to the same drawing, not just to
        // some drawing.
        EXPECT_EQ(picture.toImage().convertToFormat(QImage::Format_ARGB32), reference);
    }
    EXPECT_TRUE(ps::HasItemPicture(QStringLiteral("InkJet_FeedPrecision")));
    EXPECT_TRUE(ps::HasItemPicture(QStringLiteral("100_Settings")));
    EXPECT_TRUE(ps::HasItemPicture(QStringLiteral("Ink_Changehead")));
}

TEST(ItemPicture, UnknownNameIsNotFound) {
    // Near misses as well as a plain unknown name: a null string, a name with its file extension,
    // a path that climbs into another folder, and a leading space. The lookup must neither trim a
    // name nor treat it as a path.
    for (const QString& name : {QStringLiteral("NO_SUCH_PICTURE"), QString(), QStringLiteral("00_ADVANCE.svg"),
                                QStringLiteral("../app/printer-settings"), QStringLiteral(" 00_ADVANCE")}) {
        // Starts as true, so a failed lookup has to clear it.
        bool found = true;
        EXPECT_TRUE(ps::LoadItemPicture(name, &found).isNull()) << name.toStdString();
        EXPECT_FALSE(found) << name.toStdString();
        EXPECT_FALSE(ps::HasItemPicture(name));
    }
    EXPECT_TRUE(ps::LoadItemPicture(QStringLiteral("NO_SUCH_PICTURE")).isNull());  // found is optional
}

TEST(ItemPicture, MissingPictureFallsBackTo100Settings) {
    bool usedFallback = false;
    const QPixmap picture = ps::LoadItemPictureOrFallback(QStringLiteral("NO_SUCH_PICTURE"), &usedFallback);
    EXPECT_TRUE(usedFallback);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(46, 38));
    EXPECT_EQ(picture.toImage().convertToFormat(QImage::Format_ARGB32), ImageOf(QStringLiteral("100_SETTINGS")));
    // A second, different picture shows that the match above means something and is not true of
    // just any picture.
    EXPECT_NE(picture.toImage().convertToFormat(QImage::Format_ARGB32), ImageOf(QStringLiteral("99_MAINTENANCE")));
    // An empty name falls back as well, and the flag pointer may be null.
    EXPECT_FALSE(ps::LoadItemPictureOrFallback(QString(), nullptr).isNull());
}

TEST(ItemPicture, NoTwoPicturesAreAlike) {
    std::vector<std::pair<QString, QImage>> images;
    // Each picture is loaded once up front, since every image takes part in many comparisons: 61
    // names make 61 * 60 / 2 = 1830 pairs.
    for (const char* name : kNames) images.emplace_back(Name(name), ImageOf(Name(name)));
    for (size_t i = 0; i < images.size(); ++i)
        for (size_t j = i + 1; j < images.size(); ++j)
            EXPECT_NE(images[i].second, images[j].second)
                << images[i].first.toStdString() << " and " << images[j].first.toStdString();
}

TEST(ItemPicture, ResourceFileAndFolderAgree) {
    QFile qrc(PicturesDir() + QStringLiteral("/pictures.qrc"));
    ASSERT_TRUE(qrc.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(qrc.readAll());
    QSet<QString> listed;
    // Matches only a bare file tag. An entry written with an attribute, such as an alias, would be
    // left out of the set and reported as a difference.
    const QRegularExpression file(QStringLiteral("<file>([^<]+)</file>"));
    for (auto it = file.globalMatch(text); it.hasNext();) listed.insert(it.next().captured(1));

    QSet<QString> onDisk;
    // The folder is put in front of each entry so that it reads like the paths in the qrc file,
    // for example items/INK_DRY.svg.
    for (const QString& folder : {QStringLiteral("items"), QStringLiteral("app")}) {
        const QDir dir(PicturesDir() + QLatin1Char('/') + folder);
        for (const QString& entry : dir.entryList({QStringLiteral("*.svg")}, QDir::Files))
            onDisk.insert(folder + QLatin1Char('/') + entry);
    }
    EXPECT_EQ(listed, onDisk);
    // The comparison above covers only the sources; this looks in the resources registered in the
    // running program.
    for (const QString& path : listed)
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/pictures/") + path)) << path.toStdString();
}

TEST(ItemPicture, DrawingsUseShapesOnly) {
    const QDir dir(PicturesDir() + QStringLiteral("/items"));
    for (const QString& entry : dir.entryList({QStringLiteral("*.svg")}, QDir::Files)) {
        QFile svg(dir.filePath(entry));
        ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
        const QByteArray content = svg.readAll();
        // Text would be drawn with whatever fonts the machine has, so the same file could look
        // different elsewhere.
        EXPECT_FALSE(content.contains("<text")) << entry.toStdString();
        EXPECT_FALSE(content.contains("<image")) << entry.toStdString();
        // A plain byte search: the same view box with other quotes or spacing fails too.
        EXPECT_TRUE(content.contains("viewBox=\"0 0 46 38\"")) << entry.toStdString();
        EXPECT_LT(content.size(), 2048) << entry.toStdString();
    }
}

TEST(ItemPicture, ApplicationIconHasSizes) {
    const QIcon icon = ps::ApplicationIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_FALSE(icon.availableSizes().isEmpty());
    const QImage image = icon.pixmap(64, 64).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(image.size(), QSize(64, 64));
    // A quarter of 4096 pixels is 1024, so the icon must cover at least 1025.
    EXPECT_GT(OpaquePixels(image), 64 * 64 / 4);
}

// With PS_ITEM_PICTURES_SHEET set to a file name, writes a contact sheet of every picture at
// twice its size (for looking at the set as a whole).
TEST(ItemPicture, ContactSheet) {
    const QString out = qEnvironmentVariable("PS_ITEM_PICTURES_SHEET");
    if (out.isEmpty()) GTEST_SKIP() << "set PS_ITEM_PICTURES_SHEET to write the contact sheet";
    ASSERT_TRUE(ps::HasItemPicture(QStringLiteral("100_SETTINGS")));  // resources registered
    // Each cell: the drawing at twice its size and, beside it, as the buttons show it.
    constexpr int kColumns = 6, kCellW = 46 * 3 + 24, kCellH = 38 * 2 + 16;
    const int count = static_cast<int>(std::size(kNames));
    // Rounds up, so a partly filled row still gets its height: 61 names in 6 columns give 66 / 6 =
    // 11 rows.
    const int rows = (count + kColumns - 1) / kColumns;
    QImage sheet(kColumns * kCellW, rows * kCellH, QImage::Format_ARGB32);
    sheet.fill(QColor(0xf4, 0xf6, 0xf8));
    QPainter painter(&sheet);
    for (int i = 0; i < count; ++i) {
        const QRect cell((i % kColumns) * kCellW + 8, (i / kColumns) * kCellH + 8, 46 * 2, 38 * 2);
        painter.fillRect(cell, Qt::white);
        // Rendered again from the vector file rather than scaled up from the pixmap, so the
        // enlarged drawing stays sharp.
        QSvgRenderer(QStringLiteral(":/pictures/items/%1.svg").arg(Name(kNames[i]))).render(&painter, cell);
        // QRect::right() is the last column inside the cell, so adding 9 leaves a gap of 8 pixels.
        const QRect actual(cell.right() + 9, cell.top(), 46, 38);
        painter.fillRect(actual, Qt::white);
        painter.drawPixmap(actual, ps::LoadItemPicture(Name(kNames[i])));
    }
    // The application icon in the last row, at 64 and 32 pixels.
    const int last = rows * kCellH - 8 - 64;
    // With 61 names the last row holds one picture, in its first column, so the last column is
    // free for the icon. A count that is a multiple of 6 would fill that cell.
    painter.drawPixmap(kCellW * (kColumns - 1), last, ps::ApplicationIcon().pixmap(64, 64));
    painter.drawPixmap(kCellW * (kColumns - 1) + 72, last + 32, ps::ApplicationIcon().pixmap(32, 32));
    // Painting ends before the image is saved.
    painter.end();
    EXPECT_TRUE(sheet.save(out));
}

}  // namespace
