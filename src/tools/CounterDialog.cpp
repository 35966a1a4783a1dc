#include "tools/CounterDialog.h"

#include "comm/AppContext.h"
#include "comm/ExchangeScope.h"
#include "menu/Scheme.h"
#include "platform/Ui.h"
#include "tools/CounterLayout.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ps {

namespace {
constexpr int kPageGroupHeight = 58;
}  // namespace

CounterDialog::CounterDialog(AppContext& context, const QString& objectName, QWidget* parent)
    : ToolDialog({kClientWidth, kClientHeight}, parent, kFixedOnTopFlags), m_context(context) {
    setObjectName(objectName);

    pnlBottom = new QFrame(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->setGeometry(0, kClientHeight - kBottomPanelHeight, kClientWidth, kBottomPanelHeight);
    btnClose = new QPushButton(pnlBottom);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    btnClose->setGeometry(kClientWidth - kMargin - kButtonWidth, (kBottomPanelHeight - kButtonHeight) / 2, kButtonWidth,
                          kButtonHeight);

    pnlTop = new QFrame(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setGeometry(0, 0, kClientWidth, kClientHeight - kBottomPanelHeight);
    const int innerWidth = kClientWidth - 2 * kMargin;
    grpPage = new QGroupBox(pnlTop);
    grpPage->setObjectName(QStringLiteral("grpPage"));
    grpPage->setGeometry(kMargin, kMargin, innerWidth, kPageGroupHeight);
    const CounterRow total = AddCounterRow(grpPage, QStringLiteral("btnTPage"), QStringLiteral("edtTPage"), 22, true);
    btnTPage = total.button;
    edtTPage = total.field;

    pnlInfo = new QFrame(pnlTop);
    pnlInfo->setObjectName(QStringLiteral("pnlInfo"));
    const int infoTop = grpPage->geometry().bottom() + 6;
    pnlInfo->setGeometry(kMargin, infoTop, innerWidth, pnlTop->height() - infoTop - 2);
    const ExplanationGroup explanation = AddExplanationGroup(pnlInfo);
    grp1 = explanation.group;
    lblInfo = explanation.info;
    lblWeb = explanation.web;

    connect(btnClose, &QPushButton::clicked, this, &CounterDialog::btnCloseClick);
    connect(lblWeb, &QLabel::linkActivated, this, [this] { lblWebClick(); });
}

void CounterDialog::SetCommonTexts() {
    const TGlobalString& text = m_context.messages;
    setWindowTitle(text.ParametersCaption);
    grp1->setTitle(text.ParametersNoteTitle);
    btnClose->setText(text.ParametersBtnCancel);
    grpPage->setTitle(text.Page);
    btnTPage->setText(text.PageTInfo);
}

bool CounterDialog::ShowItem(TSettingItem& item) {
    return ShowCounterItem(m_context, *this, {grp1, lblInfo, lblWeb}, item);
}

void CounterDialog::ShowWebAddress() {
    if (m_context.menu) SetWebText(lblWeb, m_context.menu->GlobalInfos().WebAddress);
}

// Ends the dialog with done(), not reject(): reject() is overridden to call this slot, and the two
// would call each other without end.
void CounterDialog::btnCloseClick() {
    if (ExchangeInProgress(m_context)) return;
    done(QDialog::Rejected);
}

void CounterDialog::reject() {
    btnCloseClick();
}

void CounterDialog::lblWebClick() {
    if (m_context.menu) m_context.ui.OpenUrl(m_context.menu->GlobalInfos().WebAddress);
}

}  // namespace ps
