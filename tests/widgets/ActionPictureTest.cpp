/*
 * Checks the pictures shown for action items and wizard steps, from their source files to the
 * rendered pixmap. Two tables, the action items and the wizards, are turned by NeededNames into
 * the full list of names, and that list drives most of the tests. Pictures are compared pixel by
 * pixel after conversion to one image format, and rough colour counts tell a real drawing from an
 * empty area or a placeholder. Other tests hold the picture folder, the resource list and the
 * compiled-in resources to the same set of files. The last test checks little and writes an
 * overview image on request.
 */
#include "widgets/ActionPicture.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The head and ink-box change wizards: variant key and number of steps; step n shows key + n.
struct Wizard {
    // The name without its step number; "ChangeheadB" with 10 steps stands for ChangeheadB1 to
    // ChangeheadB10.
    const char* key;
    int steps;
};
// A step added to a wizard has to be added here as well, or its picture counts as one too many in
// the name comparison. Together these rows make 40 names.
const Wizard kWizards[] = {
    {"Changehead", 5}, {"ChangeheadA", 4}, {"ChangeheadB", 10}, {"ChangeheadC", 3}, {"ChangeheadD", 5},
    {"Changebox", 5},  {"ChangeboxC", 5},  {"ChangeboxA", 1},   {"ChangeboxB", 1},  {"ChangeboxD", 1},
};

// The action items as the menu files name them; their page shows "Img_" + the name without its
// first four characters.
const char* const kActionItems[] = {
    "Ink_Clean",           "Ink_Deepclean",     "Ink_Bearing_Clean", "Ink_Holecheck",     "Ink_HolecheckA100",
    "Ink_HolecheckA100_2", "Ink_HolecheckA120", "Ink_HolecheckA200", "Ink_HolecheckA500", "Ink_HolecheckA600",
    "Ink_HolecheckA700",   "Ink_HolecheckQV",   "Ink_Changehead",    "Ink_ChangeheadA",   "Ink_ChangeheadB",
    "Ink_ChangeheadC",     "Ink_ChangeheadD",   "Ink_Changebox",     "Ink_ChangeboxA",    "Ink_ChangeboxB",
    "Ink_ChangeboxC",      "Ink_ChangeboxD",    "Ink_ChangeboxE",    "Ink_Inquiry2",      "Ink_Timer",
    "Ink_Adjust",
};

// Every name the option dialog and the wizards ask for, spelled as they build it.
std::vector<std::string> NeededNames() {
    std::vector<std::string> names;
    // "Ink_Clean" becomes "Img_Clean". Every entry must have at least four characters, since
    // substr throws when it starts past the end.
    for (const char* item : kActionItems) names.push_back("Img_" + std::string(item).substr(4));
    for (const Wizard& wizard : kWizards)
        for (int step = 1; step <= wizard.steps; ++step) names.push_back(wizard.key + std::to_string(step));
    return names;
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

QString PicturesDir() {
    // PS_SOURCE_DIR is a string literal set by the build, joined to the rest at compile time. The
    // tests that use it read the source tree, not the compiled-in resources.
    return QStringLiteral(PS_SOURCE_DIR "/resources/pictures");
}

QImage ImageOf(const QString& name, bool* found = nullptr) {
    // One fixed pixel format lets images be compared with == whatever format the pixmap had. A
    // null found is passed on as it is.
    return ps::LoadActionPicture(name, found).toImage().convertToFormat(QImage::Format_ARGB32);
}

// How the pixels of a picture spread over its colours.
struct ColourCount {
    int mostCommon = 0;  // pixels of the most common colour
    int dark = 0;        // outline colour and other dark pixels
    int blue = 0;        // clearly blue pixels (the accent colour)
};

// Tallies every pixel by exact colour, so an antialiased edge spreads over many entries while a
// flat background gathers in one.
ColourCount CountColours(const QImage& image) {
    ColourCount count;
    QHash<QRgb, int> byColour;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            ++byColour[pixel];
            // Largely transparent pixels count towards the most common colour but are neither dark
            // nor blue, as their colour would hardly show.
            if (qAlpha(pixel) < 200) continue;
            // The label colour 2D 3E 50 used further down passes as dark. Blue must be strong and
            // also exceed red by more than 0x60, so a pale grey such as E4 E8 ED, only 9 apart,
            // does not count.
            if (qRed(pixel) < 0x60 && qGreen(pixel) < 0x70 && qBlue(pixel) < 0x80) ++count.dark;
            if (qBlue(pixel) > 0xb0 && qBlue(pixel) - qRed(pixel) > 0x60) ++count.blue;
        }
    }
    for (const int n : byColour) count.mostCommon = std::max(count.mostCommon, n);
    return count;
}

// 84000 pixels, the base for the shares below.
constexpr int kPixels = 350 * 240;

class EveryNeededPicture : public testing::TestWithParam<std::string> {};

TEST_P(EveryNeededPicture, ExistsWhateverTheCase) {
    const QString name = Q(GetParam());
    EXPECT_TRUE(ps::HasActionPicture(name));
    EXPECT_TRUE(ps::HasActionPicture(name.toUpper()));
    EXPECT_TRUE(ps::HasActionPicture(name.toLower()));
}

TEST_P(EveryNeededPicture, RendersAt350By240AndIsADrawing) {
    bool found = false;
    const QPixmap picture = ps::LoadActionPicture(Q(GetParam()), &found);
    EXPECT_TRUE(found);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(350, 240));
    // In numbers, no single colour may reach 71400 pixels, more than 840 must be dark and more
    // than 420 blue. A blank picture fails all three.
    const ColourCount count = CountColours(picture.toImage().convertToFormat(QImage::Format_ARGB32));
    // A light background with a drawing in outline and accent colours on it.
    EXPECT_LT(count.mostCommon, kPixels * 85 / 100);
    EXPECT_GT(count.dark, kPixels / 100);
    EXPECT_GT(count.blue, kPixels / 200);
}

// The names serve as test names unchanged, which works because they hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(ActionPicture, EveryNeededPicture, testing::ValuesIn(NeededNames()),
                         [](const testing::TestParamInfo<std::string>& param) { return param.param; });

TEST(ActionPicture, NamesAreTheNeededOnesSorted) {
    const QStringList names = ps::ActionPictureNames();
    QStringList needed;
    for (const std::string& name : NeededNames()) needed.append(Q(name));
    QStringList stored = names;
    std::sort(stored.begin(), stored.end());
    // The names must already come sorted; the comparison is by character code, so capitals go
    // before small letters.
    EXPECT_EQ(names, stored);
    // The sets are compared in capitals, so a file may differ from the needed name in case.
    QSet<QString> storedUpper, neededUpper;
    for (const QString& name : names) storedUpper.insert(name.toUpper());
    for (const QString& name : needed) neededUpper.insert(name.toUpper());
    EXPECT_EQ(storedUpper, neededUpper);
    // Sets swallow duplicates, so the sizes are compared too; a name stored twice in different
    // case shows up only here.
    EXPECT_EQ(names.size(), needed.size());
}

TEST(ActionPicture, LookupIgnoresCase) {
    const QImage reference = ImageOf(QStringLiteral("ChangeheadB10"));
    for (const QString& name :
         {QStringLiteral("changeheadb10"), QStringLiteral("CHANGEHEADB10"), QStringLiteral("cHANGEHEADb10")}) {
        bool found = false;
        EXPECT_EQ(ImageOf(name, &found), reference) << name.toStdString();
        EXPECT_TRUE(found) << name.toStdString();
    }
    // "changeheadb1" is the beginning of the other name, so a match on a prefix would give the
    // wrong step.
    EXPECT_NE(ImageOf(QStringLiteral("changeheadb1")), reference);
}

TEST(ActionPicture, UnknownNameGivesAPlaceholderOfTheSameSize) {
    // Several of the names below come close to this real picture, and none of them may return it.
    const QImage clean = ImageOf(QStringLiteral("Img_Clean"));
    // The near misses cover a file extension, a leading space, a path, the empty name, a bare
    // prefix, and steps one past the end: Changehead has 5 and ChangeheadB 10. ChangeboxE is an
    // action item without a wizard, so it has no step 1.
    for (const QString& name :
         {QStringLiteral("NoSuchPicture"), QString(), QStringLiteral("Img_Clean.svg"), QStringLiteral(" Img_Clean"),
          QStringLiteral("../items/INK_CLEAN"), QStringLiteral("Changehead6"), QStringLiteral("ChangeheadB11"),
          QStringLiteral("ChangeboxE1"), QStringLiteral("Img_")}) {
        // Starting from true proves that the loader writes false itself.
        bool found = true;
        const QPixmap picture = ps::LoadActionPicture(name, &found);
        EXPECT_FALSE(found) << name.toStdString();
        EXPECT_FALSE(ps::HasActionPicture(name)) << name.toStdString();
        ASSERT_FALSE(picture.isNull()) << name.toStdString();
        EXPECT_EQ(picture.size(), QSize(350, 240)) << name.toStdString();
        const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
        // A light area with a frame and a symbol drawn on it.
        const ColourCount count = CountColours(image);
        // The frame and symbol must take up at least 3 percent, yet the background must fill more
        // than half: between 42000 and 81480 pixels of one colour.
        EXPECT_LT(count.mostCommon, kPixels * 97 / 100) << name.toStdString();
        EXPECT_GT(count.mostCommon, kPixels / 2) << name.toStdString();
        // A point near the top centre that must belong to the light area.
        EXPECT_GT(qGray(image.pixel(175, 20)), 200) << name.toStdString();
        EXPECT_NE(image, clean) << name.toStdString();
    }
    EXPECT_FALSE(ps::LoadActionPicture(QStringLiteral("NoSuchPicture")).isNull());  // found is optional
}

TEST(ActionPicture, PlaceholderWritesTheName) {
    // Two unknown names differ only in their last digit, so the pictures can differ only if the
    // name is drawn. The next line makes sure that the same name gives the same pixels each time.
    EXPECT_NE(ImageOf(QStringLiteral("Changehead6")), ImageOf(QStringLiteral("Changehead7")));
    EXPECT_EQ(ImageOf(QStringLiteral("Changehead6")), ImageOf(QStringLiteral("Changehead6")));
}

// Compares each pair once, 2145 pairs for 66 names. The images are all rendered first, so none is
// drawn again for each comparison.
TEST(ActionPicture, NoTwoPicturesAreAlike) {
    std::vector<std::pair<QString, QImage>> images;
    for (const std::string& name : NeededNames()) images.emplace_back(Q(name), ImageOf(Q(name)));
    for (size_t i = 0; i < images.size(); ++i)
        for (size_t j = i + 1; j < images.size(); ++j)
            EXPECT_NE(images[i].second, images[j].second)
                << images[i].first.toStdString() << " and " << images[j].first.toStdString();
}

TEST(ActionPicture, ResourceFileAndFolderAgree) {
    QFile qrc(PicturesDir() + QStringLiteral("/actions.qrc"));
    ASSERT_TRUE(qrc.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(qrc.readAll());
    QSet<QString> listed;
    // Only plain file elements match; one with an attribute, such as an alias, would be missed and
    // reported as a difference.
    const QRegularExpression file(QStringLiteral("<file>([^<]+)</file>"));
    for (auto it = file.globalMatch(text); it.hasNext();) listed.insert(it.next().captured(1));

    QSet<QString> onDisk;
    // The resource list gives paths relative to its own folder, so "actions/" is put before each
    // file name to make the two sets comparable.
    const QDir dir(PicturesDir() + QStringLiteral("/actions"));
    for (const QString& entry : dir.entryList({QStringLiteral("*.svg")}, QDir::Files))
        onDisk.insert(QStringLiteral("actions/") + entry);
    EXPECT_EQ(listed, onDisk);
    // A file can be listed and on disk and still not be compiled in, so each is also looked up
    // under its resource path.
    for (const QString& path : listed)
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/pictures/") + path)) << path.toStdString();
}

// Text in an SVG is drawn with the fonts of the machine it runs on, so the same file could look
// different elsewhere; these files must do without it and without embedded images.
TEST(ActionPicture, DrawingsUseShapesOnly) {
    const QDir dir(PicturesDir() + QStringLiteral("/actions"));
    const QStringList entries = dir.entryList({QStringLiteral("*.svg")}, QDir::Files);
    // An empty or missing folder would let the loop below pass without checking anything.
    ASSERT_FALSE(entries.isEmpty());
    for (const QString& entry : entries) {
        QFile svg(dir.filePath(entry));
        ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
        const QByteArray content = svg.readAll();
        EXPECT_FALSE(content.contains("<text")) << entry.toStdString();
        EXPECT_FALSE(content.contains("<image")) << entry.toStdString();
        // The view box equals the rendered size, so one drawing unit is one pixel. This is a plain
        // text search and needs exactly this spelling.
        EXPECT_TRUE(content.contains("viewBox=\"0 0 350 240\"")) << entry.toStdString();
        EXPECT_LT(content.size(), 16 * 1024) << entry.toStdString();
    }
}

// With PS_ACTION_PICTURES_SHEET set to a file name, writes a contact sheet of every picture at
// half its size with its name, and the placeholder last (for looking at the set as a whole).
TEST(ActionPicture, ContactSheet) {
    const QString out = qEnvironmentVariable("PS_ACTION_PICTURES_SHEET");
    // Without the variable the test is reported as skipped, not as passed.
    if (out.isEmpty()) GTEST_SKIP() << "set PS_ACTION_PICTURES_SHEET to write the contact sheet";
    QStringList names;
    for (const std::string& name : NeededNames()) names.append(Q(name));
    names.append(QStringLiteral("NoSuchPicture"));
    constexpr int kColumns = 6, kW = 175, kH = 120, kGap = 10, kLabel = 18;
    // Rounds up so that a part-filled last row gets its space: 67 names in 6 columns make 12 rows.
    const int rows = (static_cast<int>(names.size()) + kColumns - 1) / kColumns;
    QImage sheet(kColumns * (kW + kGap) + kGap, rows * (kH + kLabel + kGap) + kGap, QImage::Format_ARGB32);
    // A new QImage has undefined contents, so the gaps between the cells must be filled before
    // anything is drawn.
    sheet.fill(QColor(0xe4, 0xe8, 0xed));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    for (int i = 0; i < names.size(); ++i) {
        // The column is the remainder and the row the quotient: picture 7 is in column 1 of row 1,
        // at x = 10 + 185 = 195 and y = 10 + 148 = 158.
        const QRect cell(kGap + (i % kColumns) * (kW + kGap), kGap + (i / kColumns) * (kH + kLabel + kGap), kW, kH);
        // Drawing into the smaller cell scales the picture, with the smoothing set above.
        painter.drawPixmap(cell, ps::LoadActionPicture(names[i]));
        painter.setPen(QColor(0x2d, 0x3e, 0x50));
        painter.drawText(QRect(cell.left(), cell.bottom() + 2, kW, kLabel), Qt::AlignLeft | Qt::AlignVCenter, names[i]);
    }
    // The painter has to let go of the image before it is saved.
    painter.end();
    EXPECT_TRUE(sheet.save(out));
}

}  // namespace
