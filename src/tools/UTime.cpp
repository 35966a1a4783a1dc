#include "tools/UTime.h"

#include "comm/AppContext.h"
#include "comm/ExchangeScope.h"
#include "comm/ToolSteps.h"
#include "platform/Ui.h"
#include "protocol/PrinterClockCommands.h"
#include "widgets/PrinterCheckBoxes.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <optional>

namespace ps {

namespace {

constexpr int kButtonWidth = 160;
constexpr int kButtonHeight = 27;

// Auto-default is switched off so that Enter pressed in the dialog does not click a button and
// start an exchange by accident.
QPushButton* Button(const char* name, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

QLabel* Label(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

}  // namespace

TTime::TTime(AppContext& context, QWidget* parent)
    : ToolDialog({kDesignWidth, kDesignHeight}, parent, kFixedFlags), m_context(context) {
    BuildControls();
    FormCreate();
}

void TTime::BuildControls() {
    setObjectName(QStringLiteral("Time"));

    lblDateInfo = Label("lblDateInfo", this);
    lblDateInfo->setGeometry(16, 12, kDesignWidth - 32, 20);

    pnlDate = Label("pnlDate", this);
    pnlDate->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlDate->setAlignment(Qt::AlignCenter);
    pnlDate->setGeometry(16, 36, kDesignWidth - 32, 44);
    QFont clockFont = pnlDate->font();
    clockFont.setPointSizeF(clockFont.pointSizeF() * 1.6);
    clockFont.setBold(true);
    pnlDate->setFont(clockFont);
    // Placeholder until a read succeeds; if the first read fails, this text stays on the panel.
    pnlDate->setText(QStringLiteral("1970\\01\\01 00:00:00"));

    btnGetDate = Button("btnGetDate", this);
    btnGetDate->setGeometry(16, 92, kButtonWidth, kButtonHeight);
    btnSetDate = Button("btnSetDate", this);
    btnSetDate->setGeometry(kDesignWidth - 16 - kButtonWidth, 92, kButtonWidth, kButtonHeight);

    lbl1 = Label("lbl1", this);
    lbl1->setGeometry(16, 130, 8, 20);
    lblInfo = Label("lblInfo", this);
    lblInfo->setGeometry(26, 130, kDesignWidth - 42, 20);

    lblWeb = Label("lblWeb", this);
    lblWeb->setGeometry(16, 172, kDesignWidth - 130, 20);
    lblWeb->setTextFormat(Qt::RichText);
    lblWeb->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    const QString shop = QString::fromLatin1(kWebShop);
    // Both %1 markers are filled by the one arg call, so the address is the link target and the
    // visible text alike.
    lblWeb->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(shop));
    // The label is not set to open links itself, so Qt emits linkActivated and the address goes
    // through the context's Ui.
    connect(lblWeb, &QLabel::linkActivated, this, [this](const QString& url) { m_context.ui.OpenUrl(url); });

    btnReturn = Button("btnReturn", this);
    btnReturn->setGeometry(kDesignWidth - 16 - 90, 168, 90, kButtonHeight);

    connect(btnGetDate, &QPushButton::clicked, this, &TTime::btnGetDateClick);
    connect(btnSetDate, &QPushButton::clicked, this, &TTime::btnSetDateClick);
    connect(btnReturn, &QPushButton::clicked, this, &TTime::btnReturnClick);
}

void TTime::FormCreate() {
    const TGlobalString& m = m_context.messages;
    setWindowTitle(m.ParametersCaption);
    lblDateInfo->setText(m.btnInkTimerInfo);
    btnSetDate->setText(m.btnInkSetTimer);
    btnGetDate->setText(m.btnInkGetTimer);
    btnReturn->setText(m.ParametersBtnReturn);
}

void TTime::FormShow() {
    btnGetDateClick();
}

void TTime::btnGetDateClick() {
    if (ExchangeInProgress(m_context)) return;
    GetItemValueFromUSBPrinterI(m_iPrinterItemValue);
}

// Writes the caller's variable and the panel only after a successful read; on either failure both
// keep their earlier contents.
bool TTime::GetItemValueFromUSBPrinterI(std::int32_t& iPrinterItemValue) {
    QString port;
    if (!CheckPrinterReady(m_context, port)) return false;
    const std::optional<std::uint32_t> clock = toolstep::ReadClock(m_context);
    if (!clock) {
        // A clock that cannot be read is said so; the panel keeps what it showed.
        m_context.ui.MessageBox(m_context.messages.PrinterStatusError, m_context.messages.ErrorTitle, MsgIcon::Warning);
        return false;
    }
    // The stored number is signed while the text is made from the unsigned value: a clock of
    // 4294967295 is stored as -1, yet ClockText still gets 4294967295.
    iPrinterItemValue = static_cast<std::int32_t>(*clock);
    pnlDate->setText(printerclock::ClockText(*clock));
    return true;
}

void TTime::btnSetDateClick() {
    if (ExchangeInProgress(m_context)) return;
    const TGlobalString& m = m_context.messages;
    QString port;
    if (!CheckPrinterReady(m_context, port)) return;
    // The time is taken after the readiness check, so a delay there does not make the value stale.
    // When no clock value can be made from it, nothing is sent and the failure message appears.
    const std::optional<std::uint32_t> value = printerclock::ClockValueFor(m_localNow());
    if (value && toolstep::SetClock(m_context, *value))
        m_context.ui.MessageBox(m.mSetTime, m.HintTitle, MsgIcon::Information);
    else
        m_context.ui.MessageBox(m.SetPrinterFail, m.HintTitle, MsgIcon::Error);
}

void TTime::btnReturnClick() {
    accept();
}

}  // namespace ps
