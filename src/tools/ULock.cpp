#include "tools/ULock.h"

#include "comm/AppContext.h"
#include "comm/ExchangeScope.h"
#include "comm/ToolSteps.h"
#include "platform/Ui.h"
#include "widgets/PrinterCheckBoxes.h"

#include <QPushButton>

namespace ps {

namespace {
constexpr int kCommandLeft = 50;
constexpr int kCommandWidth = 200;
constexpr int kCommandHeight = 30;
// Tops of the three command buttons, indexed by the row given to commandButton. With a height of
// 30 they leave gaps of 10, and the last ends at 126, above btnBack at 190 - 25 - 10 = 155.
constexpr int kCommandTops[] = {16, 56, 96};
constexpr int kBackWidth = 75;
constexpr int kBackHeight = 25;
constexpr int kMargin = 10;
}  // namespace

TLock::TLock(AppContext& context, QWidget* parent)
    : ToolDialog({kDesignClientWidth, kDesignClientHeight}, parent, kFixedFlags), m_context(context) {
    BuildControls();
    FormCreate();
}

void TLock::BuildControls() {
    setObjectName(QStringLiteral("Lock"));
    const auto commandButton = [this](const char* name, int row) {
        auto* button = new QPushButton(this);
        button->setObjectName(QLatin1String(name));
        button->setAutoDefault(false);
        button->setGeometry(kCommandLeft, kCommandTops[row], kCommandWidth, kCommandHeight);
        return button;
    };
    btnMonitorLock = commandButton("btnMonitorLock", 0);
    btnPaperLock = commandButton("btnPaperLock", 1);
    btnPaperBoxOpen = commandButton("btnPaperBoxOpen", 2);
    btnBack = new QPushButton(this);
    btnBack->setObjectName(QStringLiteral("btnBack"));
    btnBack->setAutoDefault(false);
    btnBack->setGeometry(kDesignClientWidth - kBackWidth - kMargin, kDesignClientHeight - kBackHeight - kMargin,
                         kBackWidth, kBackHeight);

    connect(btnMonitorLock, &QPushButton::clicked, this, &TLock::btnMonitorLockClick);
    connect(btnPaperLock, &QPushButton::clicked, this, &TLock::btnPaperLockClick);
    connect(btnPaperBoxOpen, &QPushButton::clicked, this, &TLock::btnPaperBoxOpenClick);
    connect(btnBack, &QPushButton::clicked, this, &TLock::btnBackClick);
}

void TLock::FormCreate() {
    const TGlobalString& text = m_context.messages;
    setWindowTitle(text.LockCaption);
    btnMonitorLock->setText(text.LockBtnMonitorLock);
    btnPaperLock->setText(text.LockBtnPaperLock);
    btnPaperBoxOpen->setText(text.LockBtnPaperBoxOpen);
    btnBack->setText(text.ParametersBtnReturn);
}

void TLock::btnMonitorLockClick() {
    SendLockCommand(lock::LockAction::ReleaseScreen);
}
void TLock::btnPaperLockClick() {
    SendLockCommand(lock::LockAction::ReleasePaperBox);
}
void TLock::btnPaperBoxOpenClick() {
    SendLockCommand(lock::LockAction::EngagePaperBox);
}

void TLock::btnBackClick() {
    if (ExchangeInProgress(m_context)) return;
    done(QDialog::Rejected);
}

// Stops at the first check that fails, and shows no message of its own for a failed check. The
// success message means that SendLock returned true; no answer is read from the printer, so it
// does not prove that the lock changed.
void TLock::SendLockCommand(lock::LockAction action) {
    // Input that reaches the dialog during an exchange starts no second one.
    if (ExchangeInProgress(m_context)) return;
    // CheckPrinterReady needs a place for the port name, but the name is not used afterwards
    // because the way of sending does not depend on it.
    QString portName;
    if (!CheckPrinterReady(m_context, portName)) return;
    // Every port goes through the driver, a USB port too.
    if (toolstep::SendLock(m_context, action))
        m_context.ui.MessageBox(m_context.messages.InkFinish, m_context.messages.HintTitle, MsgIcon::Information);
    else
        m_context.ui.MessageBox(m_context.messages.SetPrinterFail, m_context.messages.HintTitle, MsgIcon::Error);
}

}  // namespace ps
