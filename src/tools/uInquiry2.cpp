#include "tools/uInquiry2.h"

#include "comm/AppContext.h"
#include "protocol/CounterCommands.h"
#include "comm/ExchangeScope.h"
#include "comm/PrinterChecks.h"
#include "comm/ToolSteps.h"
#include "menu/Scheme.h"
#include "platform/Ui.h"
#include "tools/CounterLayout.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace ps {

namespace {

constexpr int kMargin = 8;
constexpr int kBottomPanelHeight = 41;
constexpr int kPageGroupHeight = 58;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 25;

}  // namespace

TInquiry2::TInquiry2(AppContext& context, QWidget* parent)
    : ToolDialog({kClientWidth, kClientHeight}, parent, kFixedOnTopFlags),
      m_context(context) {
    BuildControls();
    FormCreate();
}

void TInquiry2::BuildControls() {
    setObjectName(QStringLiteral("Inquiry2"));

    pnlBottom = new QFrame(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->setGeometry(0, kClientHeight - kBottomPanelHeight, kClientWidth, kBottomPanelHeight);
    btnClose = new QPushButton(pnlBottom);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    btnClose->setGeometry(kClientWidth - kMargin - kButtonWidth, (kBottomPanelHeight - kButtonHeight) / 2,
                          kButtonWidth, kButtonHeight);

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

    connect(btnClose, &QPushButton::clicked, this, &TInquiry2::btnCloseClick);
    connect(btnTPage, &QPushButton::clicked, this, &TInquiry2::btnTPageClick);
    connect(lblWeb, &QLabel::linkActivated, this, [this] { lblWebClick(); });
}

void TInquiry2::FormCreate() {
    const TGlobalString& text = m_context.messages;
    setWindowTitle(text.ParametersCaption);
    grp1->setTitle(text.ParametersNoteTitle);
    btnClose->setText(text.ParametersBtnCancel);
    grpPage->setTitle(text.Page);
    btnTPage->setText(text.PageTInfo);
}


void TInquiry2::FormShow() {
    const TTagSections* globals = m_context.menu ? &m_context.menu->GlobalInfos() : nullptr;
    TSettingItem item;
    ShowCounterItem(m_context, *this, {grp1, lblInfo, lblWeb}, item);
    QString portName;
    if (!CheckPrinterOnline(m_context, portName)) return;
    if (globals) SetWebText(lblWeb, globals->WebAddress);
    btnTPageClick();
}

// A failed query leaves the field as it was, without a message.
void TInquiry2::btnTPageClick() {
    if (ExchangeInProgress(m_context)) return;
    QString portName;
    if (!CheckPrinterOnline(m_context, portName)) return;
    const std::optional<std::int32_t> total = toolstep::ReadFourInkTotalPages(m_context);
    if (total) edtTPage->setText(QString::number(*total));
}

void TInquiry2::btnCloseClick() {
    if (ExchangeInProgress(m_context)) return;
    done(QDialog::Rejected);
}

void TInquiry2::reject() { btnCloseClick(); }

// The link opens the web address, as in the two-ink dialog.
void TInquiry2::lblWebClick() {
    if (m_context.menu) m_context.ui.OpenUrl(m_context.menu->GlobalInfos().WebAddress);
}

}  // namespace ps
