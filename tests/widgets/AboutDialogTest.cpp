/*
 * Builds the About box afresh in each test and checks its layout, texts, picture and closing
 * behaviour. Widgets are looked up by object name as well as through the box's public members, so
 * both ways must lead to the same objects.
 */
#include "widgets/uAbout.h"

#include <QDir>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace ps {
namespace {

TEST(AboutBox, DesignedSizeCaptionAndControls) {
    TAboutBox box;
    EXPECT_EQ(box.size(), QSize(239, 178));
    // Equal limits keep the user from resizing the box.
    EXPECT_EQ(box.minimumSize(), box.maximumSize());
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About"));
    EXPECT_TRUE(box.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(box.findChild<QFrame*>(QStringLiteral("Panel1")), box.Panel1);
    for (const char* name : {"ProgramIcon", "ProductName", "Version", "Copyright"}) {
        const QLabel* label = box.findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->parentWidget(), box.Panel1) << name;
    }
    EXPECT_EQ(box.findChild<QPushButton*>(QStringLiteral("OKButton")), box.OKButton);
    EXPECT_EQ(box.OKButton->text(), QStringLiteral("确定"));
    EXPECT_TRUE(box.OKButton->isDefault());
}

TEST(AboutBox, ShowsProgramNameVersionAndPicture) {
    TAboutBox box;
    // The trailing spaces are part of the expected caption.
    EXPECT_EQ(box.ProductName->text(), QStringLiteral("Quillory 打印机参数设置程序   "));
    EXPECT_TRUE(box.ProductName->font().bold());
    EXPECT_EQ(box.Version->text(), QStringLiteral("Version 1.0   "));
    EXPECT_FALSE(box.Copyright->text().trimmed().isEmpty());
    EXPECT_EQ(box.ProgramIcon->size(), QSize(128, 49));
    EXPECT_TRUE(box.ProgramIcon->hasScaledContents());
    const QPixmap picture = box.ProgramIcon->pixmap();
    ASSERT_FALSE(picture.isNull());
    // The picture is drawn, not left empty: it has more than one colour.
    const QImage image = picture.toImage();
    // One point lies inside the picture and one next to its corner.
    EXPECT_NE(image.pixel(30, 30), image.pixel(1, 1));
}

TEST(AboutBox, OkClosesWithOk) {
    TAboutBox box;
    // open() returns at once, whereas exec() would wait in its own event loop and the click below
    // would never be reached.
    box.open();
    ASSERT_TRUE(box.isVisible());
    box.OKButton->click();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

// Saves the box to PS_SCREENSHOT_DIR (a temporary folder when unset).
TEST(AboutBox, Screenshot) {
    const QByteArray dirVariable = qgetenv("PS_SCREENSHOT_DIR");
    const QString dir = dirVariable.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(dirVariable);
    TAboutBox box;
    box.show();
    const QString file = dir + QStringLiteral("/about.png");
    ASSERT_TRUE(box.grab().save(file));
    // grab() works in device pixels: at a ratio of 2 the file is 478 by 356.
    EXPECT_EQ(QImage(file).size(), box.size() * box.devicePixelRatio());
}

}  // namespace
}  // namespace ps
