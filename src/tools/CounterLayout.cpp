/*
 * Creates and fills the controls that counter dialogs have in common. The Add functions place them
 * once from the parent's size at that moment, so the parent needs its final geometry first. The
 * new widgets belong to their Qt parent; the returned structs merely hold pointers to them.
 * ShowCounterItem later fills the explanation and the caption from the menu.
 */
#include "tools/CounterLayout.h"

#include "comm/AppContext.h"
#include "menu/Scheme.h"

#include <QDialog>
#include <QGroupBox>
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
    // The field starts at 8 + 170 + 8 = 186 and ends 8 short of the parent's right edge: in a
    // parent 384 wide it is 190 wide.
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
    // The label reads rich text, so the address is escaped to keep characters such as & and < from
    // being taken as markup.
    label->setText(QStringLiteral("<a href=\"#\" style=\"color:#0000ff;text-decoration:underline\">%1</a>")
                       .arg(address.toHtmlEscaped()));
}

ExplanationGroup AddExplanationGroup(QWidget* panel) {
    ExplanationGroup parts;
    parts.group = new QGroupBox(panel);
    parts.group->setObjectName(QStringLiteral("grp1"));
    parts.group->setGeometry(0, 0, panel->width(), panel->height());
    parts.info = new QLabel(parts.group);
    parts.info->setObjectName(QStringLiteral("lblInfo"));
    parts.info->setWordWrap(true);
    parts.info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // In a group 136 high the explanation covers 20 to 110 and the link 113 to 130, so long texts
    // do not run into the link.
    parts.info->setGeometry(kInset, 20, parts.group->width() - 2 * kInset, parts.group->height() - 46);
    parts.web = AddWebLabel(parts.group);
    parts.web->setGeometry(kInset, parts.group->height() - 23, parts.group->width() - 2 * kInset, 17);
    return parts;
}

bool ShowCounterItem(const AppContext& context, QDialog& dialog, const ExplanationGroup& explanation,
                     TSettingItem& item) {
    const bool maker = context.menu && context.menu->GlobalInfos().PrinterName.contains(QLatin1String("Quillory"));
    // Set before the item is looked up, so the link's visibility is right even when the function
    // returns false. Without a menu the link is hidden.
    explanation.web->setVisible(maker);
    if (!context.menu || !context.menu->GetItem(context.currentPageId, context.currentItemIndex, item)) return false;
    explanation.info->setText(item.Explain);
    dialog.setWindowTitle(item.Title);
    return true;
}

}  // namespace ps
