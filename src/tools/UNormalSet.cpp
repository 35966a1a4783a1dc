#include "tools/UNormalSet.h"

#include "base/Diag.h"
#include "base/TextFormat.h"
#include "comm/AppContext.h"
#include "comm/ExchangeScope.h"
#include "comm/ToolSteps.h"
#include "menu/Scheme.h"
#include "platform/PortFile.h"
#include "platform/Ui.h"
#include "protocol/DirectCommandCommands.h"
#include "widgets/PrinterCheckBoxes.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

#include <optional>

namespace ps {

namespace {

constexpr int kMargin = 12;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
const QString kNoReadBackIcon = QStringLiteral("Ink_Adjust");

}  // namespace

TNormalSet::TNormalSet(AppContext& context, QWidget* parent)
    : ToolDialog({kDesignClientWidth, kDesignClientHeight}, parent, kFixedOnTopFlags), m_context(context) {
    BuildControls();
    FormCreate();
}

void TNormalSet::BuildControls() {
    setObjectName(QStringLiteral("NormalSet"));
    const int innerWidth = kDesignClientWidth - 2 * kMargin;

    lblReturnInfo = new QLabel(this);
    lblReturnInfo->setObjectName(QStringLiteral("lblReturnInfo"));
    lblReturnInfo->setGeometry(kMargin, 10, innerWidth, 34);
    lblReturnInfo->setWordWrap(true);
    // Bottom alignment here and top alignment in lblReturn bring the two texts together: this
    // label ends at 44 and the answer starts at 46, however few lines each has.
    lblReturnInfo->setAlignment(Qt::AlignLeft | Qt::AlignBottom);

    lblReturn = new QLabel(this);
    lblReturn->setObjectName(QStringLiteral("lblReturn"));
    lblReturn->setGeometry(kMargin, 46, innerWidth, 44);
    lblReturn->setWordWrap(true);
    lblReturn->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Lets the user select the printer's answer with the mouse and copy it.
    lblReturn->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = lblReturn->font();
    bold.setBold(true);
    lblReturn->setFont(bold);

    grpInfo = new QGroupBox(this);
    grpInfo->setObjectName(QStringLiteral("grpInfo"));
    grpInfo->setGeometry(8, 94, kDesignClientWidth - 16, 88);
    lblInfo = new QLabel(grpInfo);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setGeometry(8, 20, grpInfo->width() - 16, grpInfo->height() - 26);
    lblInfo->setWordWrap(true);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    const int buttonTop = kDesignClientHeight - kButtonHeight - 12;
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(kDesignClientWidth - kButtonWidth - kMargin, buttonTop, kButtonWidth, kButtonHeight);
    btnCancel->setAutoDefault(false);
    btnSet = new QPushButton(this);
    btnSet->setObjectName(QStringLiteral("btnSet"));
    btnSet->setGeometry(btnCancel->x() - kButtonWidth - 8, buttonTop, kButtonWidth, kButtonHeight);
    btnSet->setAutoDefault(false);

    connect(btnSet, &QPushButton::clicked, this, &TNormalSet::btnSetClick);
    connect(btnCancel, &QPushButton::clicked, this, &TNormalSet::btnCancelClick);
}

void TNormalSet::FormCreate() {
    // This name belongs to the whole application, so it stays in force after the dialog is closed.
    QGuiApplication::setApplicationDisplayName(m_context.printerName);
    setWindowTitle(m_context.messages.ParametersCaption);
    TSettingItem item;
    // The result is not checked: without a menu, item keeps its default values and the labels are
    // filled from those.
    if (m_context.menu) m_context.menu->GetItem(m_context.currentPageId, m_context.currentItemIndex, item);
    lblReturnInfo->setText(item.Explain);
    grpInfo->setTitle(m_context.messages.ParametersNoteTitle);
    lblInfo->setText(item.Note);
    btnCancel->setText(m_context.messages.ParametersBtnCancel);
    btnSet->setText(m_context.messages.ParametersBtnSet);
}

void TNormalSet::btnSetClick() {
    // Input that reaches the dialog during an exchange starts no second one.
    if (!m_context.menu || ExchangeInProgress(m_context)) return;
    TSettingItem item;
    m_context.menu->GetItem(m_context.currentPageId, m_context.currentItemIndex, item);
    const QString command = item.SetInstruction.trimmed();
    const QByteArray bytes = directcommand::CommandBytes(command);
    const TGlobalString& text = m_context.messages;

    if (m_context.runMode == 100) {
        bool written = false;
        {
            const ExchangeScope scope(m_context);
            written = m_context.portFiles && m_context.portFiles->WritePortFile(bytes, m_context.currentPortName);
        }
        m_context.ui.MessageBox(written ? text.SetPrinterSuccessI : text.SetPrinterFail, text.HintTitle,
                                written ? MsgIcon::Information : MsgIcon::Error);
        return;
    }

    QString portName;
    if (!CheckPrinterOnline(m_context, portName)) return;
    const std::int32_t device = toolstep::DirectCommandDevice(m_context, portName);
    if (device < 0) {
        const bool sent = toolstep::SendDirectCommandJob(m_context, command).has_value();
        // A job through the spooler brings no answer: the setting went out but is not confirmed.
        m_context.ui.MessageBox(sent ? text.SetPrinterCantAffirm : text.SetPrinterFailRetry, text.HintTitle,
                                sent ? MsgIcon::Information : MsgIcon::Error);
        return;
    }
    SetThroughUsb(device, command);
}

void TNormalSet::SetThroughUsb(std::int32_t device, const QString& command) {
    TSettingItem item;
    m_context.menu->GetItem(m_context.currentPageId, m_context.currentItemIndex, item);
    const TGlobalString& text = m_context.messages;
    const bool readBack = item.Icon != kNoReadBackIcon;

    // The answer bytes to show come from the menu file: they are checked before anything is sent.
    const std::optional<directcommand::AnswerSpan> span =
        readBack ? directcommand::AnswerSpanFromTitles(item.RuleValues.RuleTitle) : std::nullopt;
    if (readBack && !span) {
        const QStringList& titles = item.RuleValues.RuleTitle;
        m_context.ui.MessageBox(
            FormatText(text.AnswerSpanInvalid, {item.Title, titles.value(0), titles.value(1),
                                                static_cast<int>(directcommand::kAnswerBufferBytes)}),
            text.HintTitle, MsgIcon::Error);
        return;
    }

    DiagFormatTagged(QStringLiteral("準備設置選項（%s）指令：%s"), {item.Title, command}, QStringLiteral("參數設置"));
    if (!toolstep::WriteDirectCommand(m_context, device, command)) {
        m_context.ui.MessageBox(text.SetPrinterFail, text.HintTitle, MsgIcon::Error);
        return;
    }
    if (!readBack) {
        m_context.ui.MessageBox(text.SetPrinterSuccessI, text.HintTitle, MsgIcon::Information);
        return;
    }

    m_bHasSetPrinter = true;
    // The answer bytes the value titles point at are appended to those shown.
    const std::optional<QString> answer = toolstep::ReadDirectAnswer(m_context, device, command, *span);
    if (answer) m_iPrinterItemValue = directcommand::AppendAnswerText(m_iPrinterItemValue, *answer);
    if (answer || m_context.menu->GlobalInfos().AffirmReadDisable) {
        btnCancel->setText(text.ParametersBtnReturn);
        lblReturn->setText(m_iPrinterItemValue);
        return;
    }
    m_context.ui.MessageBox(text.SetPrinterTimeout, text.HintTitle, MsgIcon::Error);
}

// Calls done() itself because reject() is routed here; calling reject() would recurse. The result
// tells the caller whether m_bHasSetPrinter was set.
void TNormalSet::btnCancelClick() {
    if (ExchangeInProgress(m_context)) return;
    done(m_bHasSetPrinter ? QDialog::Accepted : QDialog::Rejected);
}

void TNormalSet::reject() {
    btnCancelClick();
}

}  // namespace ps
