#include "dialogs/uHeadSN.h"

#include "comm/AppContext.h"
#include "platform/Ui.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QTimer>

namespace ps {

THeadSNForm::THeadSNForm(AppContext& context, QWidget* parent) : QDialog(parent), m_context(context) {
    BuildControls();
    FormCreate();
}

void THeadSNForm::BuildControls() {
    setObjectName(QStringLiteral("HeadSNForm"));
    resize(kDesignWidth, kDesignHeight);

    edtSN = new QLineEdit(this);
    edtSN->setObjectName(QStringLiteral("edtSN"));
    edtSN->setGeometry(19, 14, 241, 21);
    // The number goes to the printer one byte a character: only ASCII letters and digits can
    // be typed or pasted, and no more than the printer takes.
    edtSN->setMaxLength(kMaxLength);
    edtSN->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[A-Za-z0-9]{0,%1}").arg(kMaxLength)), edtSN));

    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(102, 48, 75, 25);
    btnOK->setDefault(true);
    btnOK->setEnabled(false);
    connect(btnOK, &QPushButton::clicked, this, &THeadSNForm::btnOKClick);

    tmrEnBtn = new QTimer(this);
    tmrEnBtn->setObjectName(QStringLiteral("tmrEnBtn"));
    tmrEnBtn->setInterval(1000);
    connect(tmrEnBtn, &QTimer::timeout, this, &THeadSNForm::tmrEnBtnTimer);
    tmrEnBtn->start();
}

void THeadSNForm::FormCreate() {
    setWindowTitle(m_context.messages.InputHeadSN);
    // The field has no label: a screen reader announces it by the dialog's own words.
    edtSN->setAccessibleName(m_context.messages.InputHeadSN);
    btnOK->setText(m_context.messages.ParametersBtnOK);
}

void THeadSNForm::FormShow() {
    m_context.headSerialNumber.clear();
}

void THeadSNForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();  // not when the window system merely restores it
}

void THeadSNForm::tmrEnBtnTimer() {
    const qsizetype length = edtSN->text().length();
    // OK becomes available from one character more than the shortest number; it is never
    // disabled again here for a shorter entry.
    if (length > kMinLength) btnOK->setEnabled(true);
    if (length > kMaxLength) RefuseEntry();
}

void THeadSNForm::btnOKClick() {
    const QString entry = edtSN->text();
    if (entry.length() < kMinLength || entry.length() > kMaxLength) {
        RefuseEntry();
        return;
    }
    m_context.headSerialNumber = entry;
    accept();
}

void THeadSNForm::RefuseEntry() {
    // The entry is emptied before the message, so that the timer's next tick, which runs while
    // the message box is open, finds nothing to refuse.
    btnOK->setEnabled(false);
    edtSN->clear();
    m_context.ui.MessageBox(m_context.messages.HeadSNError, m_context.messages.HintTitle, MsgIcon::Error);
}

}  // namespace ps
