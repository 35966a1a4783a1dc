/*
 * Puts the about box together in its constructor from fixed pixel positions, without layouts, and
 * paints the picture in code, so no image file is needed. The picture and the text lines are
 * children of the panel and use its coordinates; the panel and the button are placed in the dialog
 * itself. The button ends the dialog through accept.
 */
#include "widgets/uAbout.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>

namespace ps {

namespace {

// Size of both the painted picture and the label that shows it. The shapes are drawn at fixed
// coordinates and do not follow a change of these values.
constexpr int kIconWidth = 128;
constexpr int kIconHeight = 49;

// The program's picture: a serial printer with a sheet coming out of it and the settings
// sliders beside it, in the blue of the item pictures.
QPixmap ProgramPicture() {
    QPixmap pixmap(kIconWidth, kIconHeight);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    const QColor ink(0x1f, 0x4e, 0x8c);
    const QColor light(0xe8, 0xf0, 0xfa);

    // Sheet of paper behind the printer.
    p.setPen(QPen(ink, 1.2));
    p.setBrush(Qt::white);
    // The sheet reaches from y 3.5 to 21.5 and the body starts at 16.5, so the body has to be
    // drawn later to hide the sheet's lower end.
    p.drawRect(QRectF(18.5, 3.5, 34, 18));
    p.setPen(QPen(QColor(0x9a, 0xb4, 0xd6), 1.0));
    // Lines at y 8.5, 12.5 and 16.5; the half pixel centres the thin pen on a pixel row. The last
    // one disappears under the body's upper edge.
    for (int y = 8; y <= 16; y += 4) p.drawLine(QPointF(22, y + 0.5), QPointF(49, y + 0.5));

    // Printer body.
    QLinearGradient body(0, 14, 0, 44);
    body.setColorAt(0.0, light);
    body.setColorAt(1.0, QColor(0xb8, 0xcc, 0xe6));
    p.setPen(QPen(ink, 1.6));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(4.5, 16.5, 62, 26), 5, 5);
    // Paper slot and the sheet leaving it.
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(14.5, 22.5, 42, 3), 1.5, 1.5);
    p.setPen(QPen(ink, 1.0));
    p.setBrush(Qt::white);
    // Reaches from y 35.5 to 46.5 while the body ends at 42.5, so the sheet hangs four pixels out
    // of the printer.
    p.drawRect(QRectF(20.5, 35.5, 30, 11));
    // Panel light.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3c, 0xb3, 0x71));
    p.drawEllipse(QPointF(59, 29), 2.2, 2.2);

    // Settings sliders.
    p.setPen(QPen(ink, 2.0, Qt::SolidLine, Qt::RoundCap));
    const int knobs[3] = {88, 106, 96};
    for (int i = 0; i < 3; ++i) {
        // The tracks lie at y 13.5, 24.5 and 35.5; knobs gives the x of each knob on its track
        // from 78 to 120.
        const qreal y = 13.5 + 11 * i;
        p.drawLine(QPointF(78, y), QPointF(120, y));
    }
    p.setPen(QPen(ink, 1.4));
    p.setBrush(light);
    // A second loop, so that the filled knobs cover the tracks.
    for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF(knobs[i], 13.5 + 11 * i), 4, 4);
    return pixmap;
}

QLabel* NamedLabel(const QString& name, const QString& caption, QWidget* parent) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    return label;
}

}  // namespace

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(kDesignWidth, kDesignHeight);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setFrameShadow(QFrame::Sunken);
    Panel1->setGeometry(8, 8, 223, 128);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(8, 8, kIconWidth, kIconHeight);
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setPixmap(ProgramPicture());

    ProductName = NamedLabel(QStringLiteral("ProductName"), QStringLiteral("Quillory 打印机参数设置程序   "), Panel1);
    QFont bold = ProductName->font();
    bold.setBold(true);
    ProductName->setFont(bold);
    ProductName->setGeometry(8, 62, 207, 18);

    Version = NamedLabel(QStringLiteral("Version"), QStringLiteral("Version 1.0   "), Panel1);
    Version->setGeometry(8, 82, 207, 17);

    Copyright = NamedLabel(QStringLiteral("Copyright"), QStringLiteral("© Quillory Printer Technology"), Panel1);
    Copyright->setGeometry(8, 102, 207, 17);

    OKButton = new QPushButton(QStringLiteral("确定"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    // 82 + 75 + 82 = 239, the window's width, so the button stands in the middle.
    OKButton->setGeometry(82, 145, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace ps
