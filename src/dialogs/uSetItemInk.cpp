// The ink maintenance part of the option dialog: the action page, the action button, the head
// and ink-box change wizards, the Clean button of the nozzle-check page, the waits for the
// printer and the clean record in the printer's "TimeData" value. Every command goes through
// the driver data channel; the USB status byte is only asked on ports whose name has "USB".

#include "dialogs/uSetItem.h"

#include "base/Diag.h"
#include "comm/AppContext.h"
#include "comm/DriverChannel.h"
#include "comm/ExchangeScope.h"
#include "comm/StatusWait.h"
#include "dialogs/uHeadSN.h"
#include "menu/Scheme.h"
#include "platform/Clock.h"
#include "platform/PortKind.h"
#include "platform/Spooler.h"
#include "platform/Ui.h"
#include "protocol/ChangeWizard.h"
#include "protocol/MaintenanceCommands.h"
#include "protocol/Mechanisms.h"
#include "widgets/PrinterCheckBoxes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include <optional>

namespace ps {

namespace {

using namespace maintenance;

// Time between sending a cleaning command and the first wait that looks at the printer's status.
constexpr std::int64_t kBeforeCleaningWaitMs = 1000;
constexpr std::int64_t kCleaningPauseMs = 4000;
constexpr std::int64_t kChangePauseMs = 2000;

constexpr qsizetype kCleanRecordBytes = 100;  // what is read of the stored record
// Lower bound for a head serial number. Numbers from this length up to kSerialNumberLength are
// accepted, and RunHeadChange pads them to the full length.
constexpr int kMinSerialNumberLength = 7;

// Exact, case-sensitive comparison: "changeboxa" would not match "ChangeboxA".
bool KeyIn(const QString& key, std::initializer_list<const char*> keys) {
    for (const char* k : keys)
        if (key == QLatin1String(k)) return true;
    return false;
}

}  // namespace

// Drops the first four characters of the item's name, so a name that goes on with "ChangeboxA"
// after them gives the key "ChangeboxA". A name of four characters or fewer gives an empty key,
// which matches none of the keys in RunBoxChange.
QString TfrmSetItem::VariantKey() const {
    return CurrentItem().Name.mid(4);
}

// The scope lives until the return and so covers the whole write and read. The reply's content is
// dropped; only whether the exchange worked counts. The user is told nothing here, so callers that
// show their own failure message use this one.
bool TfrmSetItem::SendCommand(const QByteArray& bytes) {
    const ExchangeScope scope(m_context);
    std::int32_t replyLength = 0;
    QByteArray reply;
    return DriverWriteAndRead(m_context, m_context.printerName, bytes, replyLength, reply).has_value();
}

// For callers with no failure message of their own: the warning is already shown when this returns
// false, so a second one would only repeat it.
bool TfrmSetItem::SendCommandOrWarn(const QByteArray& bytes) {
    if (SendCommand(bytes)) return true;
    m_context.ui.MessageBox(m_context.messages.SetPrinterFail, m_context.messages.HintTitle, MsgIcon::Warning);
    return false;
}

void TfrmSetItem::SendFormFeed() {
    SendCommandOrWarn(FormFeed());
}

// Only the length is checked, with both bounds included, not the characters.
bool TfrmSetItem::HeadSerialNumberValid() const {
    const qsizetype length = m_context.headSerialNumber.size();
    return length >= kMinSerialNumberLength && length <= kSerialNumberLength;
}

// Sets up the plain page first, with the action button beside Cancel, then adds what the item
// needs. m_wizard must already be set for this item, because HasSteps decides whether the step
// buttons appear.
void TfrmSetItem::LayoutActionPage(const TSettingItem& item) {
    btnDefault->hide();
    btnSet->hide();
    ShowPicture(QStringLiteral("Img_") + item.Name.mid(4));
    btnInkset->move(108, btnInkset->y());
    btnInkset->show();
    for (QPushButton* button : {btnBack, btnNext, btnClean}) button->hide();
    if (item.Icon == QLatin1String("Ink_Holecheck")) {
        btnClean->show();
        btnInkset->setText(m_context.messages.btnInkPrn);
    }
    // Four buttons in a row, 80 pixels apart: Back at 20, Next at 100, the action button at 180
    // and Cancel at 260. The action button sends the finish of the change, so it stays disabled
    // until btnNextClick reaches the last step. Next carries the start caption until the first
    // click.
    if (m_wizard.HasSteps()) {
        btnBack->move(20, btnBack->y());
        btnBack->setEnabled(false);
        btnBack->show();
        btnNext->move(100, btnNext->y());
        btnNext->setText(m_context.messages.btnInkset);
        btnNext->setEnabled(true);
        btnNext->show();
        btnInkset->move(180, btnInkset->y());
        btnInkset->setEnabled(false);
        btnCancel->move(260, btnCancel->y());
    }
}

// A key missing from the message table gives an empty text instead of a null dereference.
QString TfrmSetItem::StepText(int step) const {
    const QString* text = m_context.messages.Find(m_wizard.StepTextKey(step));
    return text ? *text : QString();
}

// The wizard learns here which step is on show, so callers first choose a step with NextStep or
// PreviousStep and then pass it in.
void TfrmSetItem::ShowStep(int step) {
    lblInfo->setText(StepText(step));  // first: the form's height follows the text's lines
    ShowPicture(m_wizard.StepPicture(step));
    m_wizard.ShowStep(step);
}

// When the stored value cannot be read, the result is a default record, and the callers go on
// counting from that.
CleanRecord TfrmSetItem::ReadCleanRecord() {
    QByteArray stored;
    if (!GetPrinterTimeData(m_context, m_context.printerName, stored, kCleanRecordBytes)) return {};
    return ParseCleanRecord(stored);
}

void TfrmSetItem::StoreCleanRecord(const QString& text) {
    SetPrinterTimeData(m_context, m_context.printerName, CleanRecordBytes(text));
}

// Calls must come in pairs, true and then false. Blocking twice in a row would save the disabled
// states over the real ones, and the buttons would stay disabled afterwards; the m_waiting checks
// in the click handlers prevent this nesting.
void TfrmSetItem::SetActionButtonsBlocked(bool blocked) {
    // Only Cancel stays usable while the printer works: a second command cannot start.
    const std::array<QPushButton*, 6> buttons{btnInkset, btnNext, btnBack, btnClean, btnSet, btnDefault};
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (blocked) {
            // Has to be read before the button is disabled, or false would be saved for each one.
            m_enabledBeforeWait[i] = buttons[i]->isEnabled();
            buttons[i]->setEnabled(false);
        } else {
            // Restores instead of simply enabling. On a wizard's last step the action button is
            // enabled and Next is not, and both come back that way when the user stays on the
            // page.
            buttons[i]->setEnabled(m_enabledBeforeWait[i]);
        }
    }
}

// On a port that is not USB the status source stays empty, so such a wait has no status byte to go
// by. The port name is copied into the source, but both callbacks hold this, so the wait must not
// outlive the dialog. The cancel flag is read at the time of each call, not when the wait is made.
StatusWait TfrmSetItem::MakeWait(const QString& portName) {
    StatusWait::StatusSource status;
    if (IsUsbPortName(portName)) status = [this, portName](std::uint8_t& byte) { return StatusByte(portName, byte); };
    return StatusWait(m_context.clock, m_context.ui, status, [this] { return m_waitCancelled; });
}

// The empty port name leaves the wait without a status source, so only time and the cancel flag
// can end it.
bool TfrmSetItem::Pause(std::int64_t ms) {
    return MakeWait(QString()).Pause(ms);
}

// The member pointer selects which of the menu's times applies. Without a menu the time is 0. The
// seconds are widened to 64 bits before the multiplication, so 40 becomes 40000 ms and even the
// largest 32-bit value does not overflow.
WaitDescription TfrmSetItem::DescribeWait(const QString& what, std::uint32_t TTagSections::*menuSeconds) const {
    const std::int64_t seconds = m_context.menu ? m_context.menu->GlobalInfos().*menuSeconds : 0;
    return {what, seconds * 1000};
}

StatusWaitOutcome TfrmSetItem::WaitForPrinter(std::int64_t pauseMs, std::uint8_t busyByte, const QString& portName,
                                              const WaitDescription& description) {
    // The please-wait window's own Cancel is this dialog's Cancel, with its checks.
    m_context.ui.BeginCancellableWait([this] { btnCancel->click(); });
    // Must run between BeginCancellableWait and EndWait. The click on btnCancel works during the
    // wait because SetActionButtonsBlocked leaves that button enabled; click() does nothing on a
    // disabled button.
    const StatusWaitOutcome outcome = MakeWait(portName).WaitWhileBusy(pauseMs, busyByte, description);
    m_context.ui.EndWait();
    return outcome;
}

// The order of the tests matters. A cancelled wait gets no message, and one that ran out is
// reported as still working before the last status is looked at. The finished message is left for
// a wait that ended by itself without the missing ink box status.
void TfrmSetItem::ReportChangeOutcome(const StatusWaitOutcome& outcome) {
    const TGlobalString& text = m_context.messages;
    if (outcome.cancelled) return;
    if (outcome.stillBusy) {
        m_context.ui.MessageBox(text.PrinterStillWorking, text.HintTitle, MsgIcon::Warning);
    } else if (outcome.lastStatus == kStatusNoInkBox) {
        m_context.ui.MessageBox(text.mNoInkBox, text.HintTitle, MsgIcon::Error);
    } else {
        m_context.ui.MessageBox(text.InkFinish, text.HintTitle, MsgIcon::Information);
    }
}

void TfrmSetItem::btnInksetClick() {
    // Waits keep the windows running, so a click can arrive while an earlier action is still
    // inside its handler; m_waiting turns it away.
    if (ExchangeInProgress(m_context) || m_waiting) return;
    const TGlobalString& text = m_context.messages;
    if (m_context.spooler != nullptr) {
        if (!m_context.spooler->OpenPrinter(m_context.printerName)) {
            DiagFormat(QStringLiteral("打开打印机失败 %s"), {m_context.printerName});
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        } else if (m_context.spooler->ActiveJobCount(m_context.printerName) > 0) {
            m_context.ui.MessageBox(text.mPrintQueue, text.HintTitle, MsgIcon::Error);
            return;
        }
    }
    QString portName;
    if (!CheckPrinterOnline(m_context, portName)) return;
    std::uint8_t status = 0;
    // Only a status that was read and says busy or no ink box stops the action. When none can be
    // read, the action goes ahead.
    if (StatusByte(portName, status)) {
        if (status == kStatusBusy) {
            m_context.ui.MessageBox(text.WaitingForPrinterWork, text.HintTitle, MsgIcon::Error);
            return;
        }
        if (status == kStatusNoInkBox) {
            m_context.ui.MessageBox(text.mNoInkBox, text.HintTitle, MsgIcon::Error);
            return;
        }
    }
    const QString icon = CurrentItem().Icon;
    // Clears what an earlier wait may have left behind; with the flag still set, the next wait
    // would end at once.
    m_waitCancelled = false;
    m_waiting = true;
    SetActionButtonsBlocked(true);
    // The item's icon name selects the action. An icon that matches none of these sends nothing,
    // and the buttons just get their states back.
    if (icon == QLatin1String("Ink_Clean")) {
        RunCleaning(portName);
    } else if (icon == QLatin1String("Ink_Deepclean")) {
        RunDeepCleaning(portName);
    } else if (icon == QLatin1String("Ink_Bearing_Clean")) {
        RunBearingCleaning();
    } else if (icon == QLatin1String("Ink_Changehead")) {
        RunHeadChange(portName);
    } else if (icon == QLatin1String("Ink_Changebox")) {
        RunBoxChange(portName);
    } else if (icon == QLatin1String("Ink_Holecheck")) {
        RunNozzleCheck();
    }
    // Needed even though most actions close the dialog: a declined question or a refused serial
    // number returns with the page still open.
    SetActionButtonsBlocked(false);
    m_waiting = false;
}

// Sends a cleaning command and waits for the printer to finish it. recordText (when given) is
// stored as the clean record once the wait ends: the printer got the cleaning, so it counts,
// whether the wait saw its end, ran out or was left by Cancel. Closes the dialog unless it was
// closed during the wait.
void TfrmSetItem::RunCleaningCommand(const QByteArray& command, const QString& portName, const QString& finishedText,
                                     const std::optional<QString>& recordText, const WaitDescription& description) {
    const TGlobalString& text = m_context.messages;
    // A failed send returns before the clean record is stored, so a cleaning the printer never got
    // is not counted.
    if (!SendCommand(command)) {
        m_context.ui.MessageBox(text.SetPrinterFail, text.HintTitle, MsgIcon::Warning);
        CloseDialog();
        return;
    }
    // The result can be ignored: a Cancel during this pause leaves m_waitCancelled set, and the
    // wait that follows checks the same flag.
    Pause(kBeforeCleaningWaitMs);
    const StatusWaitOutcome outcome = WaitForPrinter(kCleaningPauseMs, kStatusCleaning, portName, description);
    if (recordText) StoreCleanRecord(*recordText);
    if (outcome.cancelled) return;
    if (outcome.stillBusy) {
        m_context.ui.MessageBox(text.PrinterStillWorking, text.HintTitle, MsgIcon::Warning);
    } else {
        m_context.ui.MessageBox(finishedText, text.HintTitle, MsgIcon::Information);
    }
    CloseDialog();
}

// The new record is worked out from the one read before the command goes out, and
// RunCleaningCommand stores it after the wait. Unlike the deep cleaning, this one starts without a
// question.
void TfrmSetItem::RunCleaning(const QString& portName) {
    const CleanRecord before = ReadCleanRecord();
    RunCleaningCommand(Cleaning(), portName, m_context.messages.CleanFinish, RecordAfterCleaning(before),
                       DescribeWait(m_context.messages.WaitCleaning, &TTagSections::CleanSleeptime));
}

void TfrmSetItem::RunDeepCleaning(const QString& portName) {
    const TGlobalString& text = m_context.messages;
    // Taken before the question is shown, so the record gets the time of the click, however long
    // the question stays open.
    const QDateTime now = QDateTime::currentDateTime();
    const CleanRecord before = ReadCleanRecord();
    if (m_context.ui.MessageBox(text.DeepClean, text.HintTitle, MsgIcon::Information, MsgButtons::OkCancel) !=
        MsgResult::Ok)
        return;
    RunCleaningCommand(DeepCleaning(), portName, text.DeepCleanFinish, RecordAfterDeepCleaning(before, now),
                       DescribeWait(text.WaitCleaning, &TTagSections::DeepcleanSleeptime));
}

// Sends the command without waiting for the printer and without touching the clean record. The
// dialog closes whether or not the send worked.
void TfrmSetItem::RunBearingCleaning() {
    const TGlobalString& text = m_context.messages;
    if (m_context.ui.MessageBox(text.BearingClean, text.HintTitle, MsgIcon::Information, MsgButtons::OkCancel) !=
        MsgResult::Ok)
        return;
    SendCommandOrWarn(BearingCleaning());
    CloseDialog();
}

// Runs when the action button is clicked at the end of the wizard. Declining the question does not
// go back to the steps: it sends the abort and closes the dialog.
void TfrmSetItem::RunHeadChange(const QString& portName) {
    const TGlobalString& text = m_context.messages;
    if (m_context.ui.MessageBox(text.StarorCancel, text.HintTitle, MsgIcon::Information, MsgButtons::OkCancel) !=
        MsgResult::Ok) {
        SendCommandOrWarn(HeadChangeAbort());
        CloseDialog();
        return;
    }
    QByteArray finish = HeadChangeFinish();
    if (MenuMechanism(m_context.menu.get()).headSerialAtFinish) {
        QString& serial = m_context.headSerialNumber;
        // Both serial number checks return before MarkFinishing and before any finish is sent, so
        // the dialog stays open and Cancel can still abort the change.
        if (serial.size() < kMinSerialNumberLength) {
            m_context.ui.MessageBox(text.HeadSNError, text.HintTitle, MsgIcon::Error);
            return;
        }
        serial = PadSerialNumber(serial);  // in place, as the program-wide number
        // Padding must end at exactly kSerialNumberLength characters; a number of any other length
        // never goes into the finish command.
        if (serial.size() != kSerialNumberLength) {
            m_context.ui.MessageBox(text.HeadSNError, text.HintTitle, MsgIcon::Error);
            return;
        }
        finish = HeadChangeFinishWithSerial(serial);
    }
    // From the finish on the printer completes the change: Cancel no longer aborts it.
    m_wizard.MarkFinishing();
    if (SendCommand(finish)) {
        ReportChangeOutcome(WaitForPrinter(kChangePauseMs, kStatusHeadChange, portName,
                                           DescribeWait(text.WaitHeadChange, &TTagSections::ChangeHeadTime)));
    } else {
        m_context.ui.MessageBox(text.SetPrinterFail, text.HintTitle, MsgIcon::Warning);
    }
    CloseDialog();
}

void TfrmSetItem::RunBoxChange(const QString& portName) {
    const TGlobalString& text = m_context.messages;
    const QString key = VariantKey();
    // These two keys use their own form of the finish command and are the only ones that send an
    // abort when the user declines. For the others, declining just closes the dialog.
    const bool formAB = KeyIn(key, {"ChangeboxA", "ChangeboxB"});
    if (m_context.ui.MessageBox(text.StarorCancel, text.HintTitle, MsgIcon::Information, MsgButtons::OkCancel) !=
        MsgResult::Ok) {
        if (formAB) SendCommandOrWarn(BoxChangeAbort());
        CloseDialog();
        return;
    }
    // Set before the send because Cancel can be clicked during the wait below and must already
    // find the change marked as finishing.
    m_wizard.MarkFinishing();
    if (SendCommand(BoxChangeFinish(formAB))) {
        ReportChangeOutcome(WaitForPrinter(kChangePauseMs, kStatusBoxChange, portName,
                                           DescribeWait(text.WaitBoxChange, &TTagSections::ChangeBoxTime)));
    } else {
        m_context.ui.MessageBox(text.SetPrinterFail, text.HintTitle, MsgIcon::Warning);
    }
    CloseDialog();
}

// An empty path or a file that does not open gives false before an exchange begins. The file is
// read whole and sent as one job.
bool TfrmSetItem::PrintFile(const QString& path) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return false;
    const ExchangeScope scope(m_context);
    return SendPrintTestJob(m_context, m_context.printerName, file.readAll());
}

void TfrmSetItem::RunNozzleCheck() {
    const TGlobalString& text = m_context.messages;
    if (m_context.ui.MessageBox(text.Holecheck, text.HintTitle, MsgIcon::Information, MsgButtons::OkCancel) !=
        MsgResult::Ok)
        return;
    // The item's name selects the steps: a file, a command, both or neither.
    const NozzleCheckSteps& steps = NozzleCheckMechanism(CurrentItem().Name).nozzleCheck;
    const auto pathOf = [this](NozzleCheckFile file) {
        switch (file) {
            case NozzleCheckFile::A100Second: return m_HolecheckA100_2;
            case NozzleCheckFile::A200: return m_HolecheckA200;
            case NozzleCheckFile::A600: return m_HolecheckA600;
            case NozzleCheckFile::A700: return m_HolecheckA700;
            case NozzleCheckFile::None: break;
        }
        return QString();
    };
    bool delivered = true;
    // With neither a file nor a command, an empty print test job is sent.
    if (steps.file == NozzleCheckFile::None && steps.command == NozzleCheckCommand::None) {
        const ExchangeScope scope(m_context);
        delivered = SendPrintTestJob(m_context, m_context.printerName, QByteArray());
    } else {
        if (steps.file != NozzleCheckFile::None) delivered = PrintFile(pathOf(steps.file));
        // The command follows only a delivered file, after settleMs, or goes at once when there is
        // no file. If the dialog closes during that pause the command is skipped, but delivered
        // stays true and no failure is shown.
        if (steps.command != NozzleCheckCommand::None && delivered &&
            (steps.file == NozzleCheckFile::None || Pause(steps.settleMs))) {
            delivered = SendCommand(NozzleCheck(steps.command == NozzleCheckCommand::A120));
            // The form feed needs an accepted command, a feed time above 0 and a dialog still open
            // when that time is over.
            if (delivered && steps.feedMs > 0 && Pause(steps.feedMs)) SendFormFeed();
        }
    }
    if (!delivered) m_context.ui.MessageBox(text.SetPrinterFail, text.HintTitle, MsgIcon::Warning);
    CloseDialog();
}

// The online check comes first because it supplies the port name that the busy check needs.
bool TfrmSetItem::PrinterReadyForAStep(QString& portName) {
    if (!CheckPrinterOnline(m_context, portName)) return false;
    return PrinterNotBusy(portName);
}

void TfrmSetItem::btnNextClick() {
    if (ExchangeInProgress(m_context) || m_waiting || !m_wizard.HasSteps()) return;
    const TGlobalString& text = m_context.messages;
    QString portName;
    if (!PrinterReadyForAStep(portName)) return;
    // The first click starts the change and then goes on to show a step, all in the same call.
    if (!m_wizard.Started()) {
        if (m_wizard.IsHeadKey() && MenuMechanism(m_context.menu.get()).headSerialAtStart) {
            THeadSNForm form(m_context, this);
            form.exec();
            // The number itself is checked, not how the form was closed. Returning before
            // MarkStarted means the next click asks for it again.
            if (!HeadSerialNumberValid()) {
                m_context.ui.MessageBox(text.HeadSNError, text.HintTitle, MsgIcon::Error);
                return;
            }
        }
        const QByteArray start = m_wizard.StartCommand();
        // An empty start command means this change has nothing to send at its start.
        if (!start.isEmpty()) SendCommandOrWarn(start);
        m_wizard.MarkStarted();
        btnNext->setText(text.Next);
        FitButtonsToCaptions();
    }
    const int step = m_wizard.NextStep();
    // At the last step the action button takes over from Next. Where the wizard asks for it, the
    // serial number is checked first, so the finish is not offered without a valid one.
    if (m_wizard.IsLastStep(step)) {
        if (m_wizard.ChecksSerialAtLastStep() && !HeadSerialNumberValid()) {
            btnInkset->setEnabled(false);
            btnNext->setEnabled(false);
            m_context.ui.MessageBox(text.HeadSNError, text.HintTitle, MsgIcon::Error);
            // The change cannot be finished: take the printer out of its head change mode.
            SendCommandOrWarn(HeadChangeAbort());
            CloseDialog();
            return;
        }
        btnInkset->setEnabled(true);
        btnNext->setEnabled(false);
    }
    btnBack->setEnabled(true);
    ShowStep(step);
}

// Sends nothing, so the printer is not checked. Going back always leaves the last step, which is
// why the finish is disabled and Next enabled again.
void TfrmSetItem::btnBackClick() {
    if (ExchangeInProgress(m_context) || m_waiting || !m_wizard.HasSteps()) return;
    const int step = m_wizard.PreviousStep();
    if (step == 1) btnBack->setEnabled(false);
    btnInkset->setEnabled(false);
    btnNext->setEnabled(true);
    ShowStep(step);
}

void TfrmSetItem::btnCleanClick() {
    if (ExchangeInProgress(m_context) || m_waiting) return;
    const TGlobalString& text = m_context.messages;
    QString portName;
    if (!PrinterReadyForAStep(portName)) return;
    // Asked before the wait state is set, so declining leaves the flags and buttons as they were.
    if (m_context.ui.MessageBox(text.Clean, text.HintTitle, MsgIcon::Information, MsgButtons::OkCancel) !=
        MsgResult::Ok)
        return;
    m_waitCancelled = false;
    m_waiting = true;
    SetActionButtonsBlocked(true);
    // The clean record is not touched.
    RunCleaningCommand(Cleaning(), portName, text.CleanFinish, std::nullopt,
                       DescribeWait(text.WaitCleaning, &TTagSections::CleanSleeptime));
    SetActionButtonsBlocked(false);
    m_waiting = false;
}

}  // namespace ps
