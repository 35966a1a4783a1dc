#include "widgets/ActionPicture.h"

#include "widgets/SvgPictureFolder.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

// The pictures live in a static library: nothing else references the resource's object file,
// so it is registered explicitly (Q_INIT_RESOURCE works at global scope only).
static void InitActionPictureResources() {
    Q_INIT_RESOURCE(actions);
}

namespace ps {
namespace {

const QString kActionsFolder = QStringLiteral(":/pictures/actions");

// Built once, on first use; C++ guarantees a thread-safe initialisation of the static.
const SvgPictureFolder& Index() {
    static const SvgPictureFolder index = [] {
        InitActionPictureResources();
        return IndexSvgPictureFolder(kActionsFolder);
    }();
    return index;
}

// A picture frame with a mountain and a sun, struck through: "there should be a picture here".
void DrawMissingPictureSymbol(QPainter& painter, const QPointF& centre) {
    const QRectF frame(centre.x() - 36, centre.y() - 27, 72, 54);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(frame, 6, 6);
    QPainterPath mountain;
    mountain.moveTo(frame.left() + 8, frame.bottom() - 8);
    mountain.lineTo(frame.left() + 28, frame.top() + 24);
    mountain.lineTo(frame.left() + 40, frame.top() + 36);
    mountain.lineTo(frame.left() + 48, frame.top() + 28);
    mountain.lineTo(frame.right() - 8, frame.bottom() - 8);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(mountain);
    painter.drawEllipse(QPointF(frame.right() - 18, frame.top() + 15), 6, 6);
    QPen strike = painter.pen();
    strike.setColor(QColor(0xc0, 0x39, 0x2b));
    painter.setPen(strike);
    painter.drawLine(QPointF(frame.left() - 8, frame.bottom() + 8), QPointF(frame.right() + 8, frame.top() - 8));
}

// Keeps the page's layout when a picture is missing and says which one it is.
QImage Placeholder(const QString& name) {
    QImage image(kActionPictureWidth, kActionPictureHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xf2, 0xf4, 0xf7));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QPen frame(QColor(0x8a, 0x96, 0xa3), 2, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(frame);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(5, 5, kActionPictureWidth - 10, kActionPictureHeight - 10), 10, 10);

    painter.setPen(QPen(QColor(0x5b, 0x68, 0x76), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    DrawMissingPictureSymbol(painter, QPointF(kActionPictureWidth / 2.0, 98));

    QFont font = painter.font();
    font.setPixelSize(16);
    painter.setFont(font);
    painter.setPen(QColor(0x3c, 0x48, 0x55));
    const QRect textArea(20, 150, kActionPictureWidth - 40, 40);
    const QString shown = QFontMetrics(font).elidedText(name, Qt::ElideMiddle, textArea.width());
    painter.drawText(textArea, Qt::AlignHCenter | Qt::AlignTop, shown);
    painter.end();
    return image;
}

}  // namespace

bool HasActionPicture(const QString& name) {
    return Index().pathByKey.contains(name.toUpper());
}

QPixmap LoadActionPicture(const QString& name, bool* found) {
    const auto& index = Index();
    const auto it = index.pathByKey.constFind(name.toUpper());
    // A stored drawing that does not render counts as missing: the placeholder then says so.
    const QImage image = it != index.pathByKey.constEnd()
                             ? RenderSvgPicture(it.value(), kActionPictureWidth, kActionPictureHeight)
                             : QImage();
    if (found) *found = !image.isNull();
    return QPixmap::fromImage(image.isNull() ? Placeholder(name) : image);
}

QStringList ActionPictureNames() {
    return Index().names;
}

}  // namespace ps
