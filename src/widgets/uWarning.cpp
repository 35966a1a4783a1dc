/*
 * Shows a notice that the user confirms or declines. The constructor runs BuildControls, which
 * places the controls with built-in texts, then FormCreate, which puts the texts of m_messages
 * over them and closes the gap when there is no line for technicians. Both answers set m_bAffirm
 * before done() ends the dialog, so the flag is already right when the caller gets control back.
 */
#include "widgets/uWarning.h"

#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

namespace ps {

namespace {

const QString kEightBlanks = QStringLiteral("        ");

QLabel* ColouredLabel(const QString& name, const QString& caption, Qt::GlobalColor colour, QWidget* parent) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// Makes the font of a word-wrapped label smaller, down to 7 points, until its text fits the
// label's height (the notice is longer in some languages than in others).
void FitTextToHeight(QLabel* label) {
    QFont font = label->font();
    // Starting at 9 points this tries 8.5, 8.0, 7.5 and 7.0 at most. A font sized in pixels
    // reports -1 points, so the loop leaves it alone. heightForWidth needs the label's word wrap
    // and final geometry.
    for (qreal size = font.pointSizeF(); size > 7.0 && label->heightForWidth(label->width()) > label->height();) {
        size -= 0.5;
        font.setPointSizeF(size);
        label->setFont(font);
    }
}

}  // namespace

TfrmWarning::TfrmWarning(const TGlobalString& messages, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_messages(messages) {
    BuildControls();
    FormCreate();
}

void TfrmWarning::BuildControls() {
    setObjectName(QStringLiteral("frmWarning"));
    setWindowTitle(QStringLiteral("特别提示"));
    setFixedSize(kDesignWidth, kDesignHeight);

    grp1 = new QGroupBox(this);
    grp1->setObjectName(QStringLiteral("grp1"));
    grp1->setGeometry(8, 0, 307, 130);
    lblTitle =
        ColouredLabel(QStringLiteral("lblTitle"),
                      QStringLiteral("        以下选项的作用是通过本界面替代打印机控制面板按键实现对打印机的设置。"
                                     "设置的内容是配合不通过驱动程序打印的应用。（例如通过本界面设置好的打印机，"
                                     "用于DOS系统的打印应用。)\n"),
                      Qt::black, grp1);
    lblTitle->setWordWrap(true);
    lblTitle->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblTitle->setGeometry(6, 8, 295, 120);

    grp2 = new QGroupBox(this);
    grp2->setObjectName(QStringLiteral("grp2"));
    grp2->setGeometry(8, 130, 307, 30);
    lblTitle2 = ColouredLabel(QStringLiteral("lblTitle2"), QStringLiteral("仅供技术人员使用！"), Qt::blue, grp2);
    lblTitle2->setGeometry(6, 6, 295, 18);

    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(78, 164, 75, 25);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(170, 164, 75, 25);
    // Qt makes buttons in a dialog auto-default, so a focused Cancel would take over Enter;
    // switched off, OK stays the default button.
    btnCancel->setAutoDefault(false);

    connect(btnOK, &QPushButton::clicked, this, &TfrmWarning::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmWarning::btnCancelClick);
}

void TfrmWarning::FormCreate() {
    m_bAffirm = false;
    setWindowTitle(m_messages.SpecialNoteTitle);
    lblTitle->setText(kEightBlanks + m_messages.SpecialNote);
    FitTextToHeight(lblTitle);
    if (!m_messages.OnlyForTechnical.isEmpty()) {
        lblTitle2->setText(m_messages.OnlyForTechnical);
    } else {
        lblTitle2->hide();
        grp2->hide();
        // The buttons keep their distance to the lower edge.
        const int shrink = grp2->height();
        // The empty box is 30 high: the window goes from 193 to 163 and the buttons from 164 to
        // 134, which leaves 4 pixels below them as before. The change is relative to the current
        // size, so this must run once per dialog.
        setFixedSize(width(), height() - shrink);
        btnOK->move(btnOK->x(), btnOK->y() - shrink);
        btnCancel->move(btnCancel->x(), btnCancel->y() - shrink);
    }
    btnOK->setText(m_messages.ParametersBtnOK);
    btnCancel->setText(m_messages.ParametersBtnCancel);
}

void TfrmWarning::btnOKClick() {
    m_bAffirm = true;
    done(QDialog::Accepted);
}

void TfrmWarning::btnCancelClick() {
    m_bAffirm = false;
    done(QDialog::Rejected);
}

// btnCancelClick calls done() and not QDialog::reject, so this override is not entered again.
void TfrmWarning::reject() {
    btnCancelClick();
}

}  // namespace ps
