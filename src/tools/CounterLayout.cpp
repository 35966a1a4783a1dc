#include "tools/CounterLayout.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

namespace ps {

namespace {
constexpr int kInset = 8;
constexpr int kGap = 8;
}  // namespace

CounterRow AddCounterRow(QWidget* parent, const QString& buttonName, const QString& fieldName, int top,
                         bool pageCount) {
    CounterRow row;
    row.button = new QPushButton(parent);
    row.button->setObjectName(buttonName);
    row.button->setAutoDefault(false);
    row.button->setGeometry(kInset, top, kCounterButtonWidth, kCounterRowHeight);
    row.field = new QLineEdit(parent);
    row.field->setObjectName(fieldName);
    row.field->setReadOnly(true);
    QFont bold = row.field->font();
    bold.setBold(true);
    row.field->setFont(bold);
    if (pageCount) {
        QPalette palette = row.field->palette();
        palette.setColor(QPalette::Text, Qt::blue);
        row.field->setPalette(palette);
    }
    const int fieldLeft = kInset + kCounterButtonWidth + kGap;
    row.field->setGeometry(fieldLeft, top, parent->width() - fieldLeft - kInset, kCounterRowHeight);
    return row;
}

QLabel* AddWebLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("lblWeb"));
    label->setTextFormat(Qt::RichText);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

void SetWebText(QLabel* label, const QString& address) {
    label->setText(QStringLiteral("<a href=\"#\" style=\"color:#0000ff;text-decoration:underline\">%1</a>")
                       .arg(address.toHtmlEscaped()));
}

}  // namespace ps
