#include "tools/uBMset.h"

#include "base/TextFormat.h"
#include "comm/AppContext.h"
#include "comm/DriverChannel.h"
#include "comm/ExchangeScope.h"
#include "comm/ItemWrite.h"
#include "comm/RepaintPump.h"
#include "comm/ToolSteps.h"
#include "platform/PortFile.h"
#include "platform/Ui.h"
#include "protocol/BlackMarkCommands.h"
#include "widgets/PrinterCheckBoxes.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace ps {

namespace {

// Compared with the context's runMode in SendSetting, where it selects writing to the port file
// instead of talking to the printer.
constexpr std::uint8_t kRunModeStandAlone = 100;
constexpr int kButtonWidth = 80;
constexpr int kStateWidth = 70;
constexpr int kFieldWidth = 70;

QPushButton* Button(const char* name, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    button->setMinimumWidth(kButtonWidth);
    return button;
}

QLabel* Label(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// The sunken frame marks the label as a value display. The minimum width leaves room for a short
// caption, so the column does not shrink when the text changes.
QLabel* StateLabel(const char* name, QWidget* parent) {
    QLabel* label = Label(name, parent);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(kStateWidth);
    return label;
}

QLineEdit* Field(const char* name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setFixedWidth(kFieldWidth);
    field->setAlignment(Qt::AlignRight);
    return field;
}

}  // namespace

TBMset::TBMset(AppContext& context, QWidget* parent)
    : ToolDialog({kDesignClientWidth, kDesignClientHeight}, parent),
      m_context(context),
      m_endProgram([] { QCoreApplication::quit(); }) {
    BuildControls();
    FormCreate();
}

TBMset::~TBMset() {
    FormDestroy();
}

void TBMset::BuildControls() {
    setObjectName(QStringLiteral("BMset"));
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);

    lblBMsetTitle = Label("lblBMsetTitle", this);
    lblnBMset = StateLabel("lblnBMset", this);
    btnON = Button("btnON", this);
    btnOff = Button("btnOff", this);
    lblBMmodeTitle = Label("lblBMmodeTitle", this);
    lblnBMmode = StateLabel("lblnBMmode", this);
    btnMode0 = Button("btnMode0", this);
    btnMode1 = Button("btnMode1", this);
    lblLockTitle = Label("lblLockTitle", this);
    lblnLock = StateLabel("lblnLock", this);
    btnON2 = Button("btnON2", this);
    btnOFF2 = Button("btnOFF2", this);
    lblBMheadTitle = Label("lblBMheadTitle", this);
    edtBMhead = Field("edtBMhead", this);
    btnBMhead = Button("btnBMhead", this);
    lblLockDistanceTitle = Label("lblLockDistanceTitle", this);
    edtLock = Field("edtLock", this);
    btnLock = Button("btnLock", this);
    btnOK = Button("btnOK", this);
    btnCancel = Button("btnCancel", this);

    // Places one setting on one grid row: title, value or field, then its buttons. The distance
    // rows have a single button and pass nullptr for the second, which leaves column 3 empty
    // there.
    const auto row = [grid](int r, QLabel* title, QWidget* middle, QWidget* first, QWidget* second) {
        grid->addWidget(title, r, 0);
        grid->addWidget(middle, r, 1);
        grid->addWidget(first, r, 2);
        if (second != nullptr) grid->addWidget(second, r, 3);
    };
    row(0, lblBMsetTitle, lblnBMset, btnON, btnOff);
    row(1, lblBMmodeTitle, lblnBMmode, btnMode0, btnMode1);
    row(2, lblLockTitle, lblnLock, btnON2, btnOFF2);
    row(3, lblBMheadTitle, edtBMhead, btnBMhead, nullptr);
    row(4, lblLockDistanceTitle, edtLock, btnLock, nullptr);
    auto* bottom = new QHBoxLayout();
    bottom->addStretch();
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    // Spans all four columns, so the stretch in front pushes the two closing buttons to the right
    // edge without widening a column above.
    grid->addLayout(bottom, 5, 0, 1, 4);

    connect(btnON, &QPushButton::clicked, this, &TBMset::btnONClick);
    connect(btnOff, &QPushButton::clicked, this, &TBMset::btnOffClick);
    connect(btnMode0, &QPushButton::clicked, this, &TBMset::btnMode0Click);
    connect(btnMode1, &QPushButton::clicked, this, &TBMset::btnMode1Click);
    connect(btnON2, &QPushButton::clicked, this, &TBMset::btnON2Click);
    connect(btnOFF2, &QPushButton::clicked, this, &TBMset::btnOFF2Click);
    connect(btnBMhead, &QPushButton::clicked, this, &TBMset::btnBMheadClick);
    connect(btnLock, &QPushButton::clicked, this, &TBMset::btnLockClick);
    connect(btnOK, &QPushButton::clicked, this, &TBMset::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TBMset::btnCancelClick);
}

// Sets the captions that hold until a read succeeds. The state labels start from fixed words, not
// from the printer, while the two distance fields start from the menu's global values and are not
// read back from the printer.
void TBMset::FormCreate() {
    const TGlobalString& m = m_context.messages;
    setWindowTitle(m.BMsetCaption);
    lblBMsetTitle->setText(m.BMsetFunction);
    lblBMmodeTitle->setText(m.BMsetMode);
    lblLockTitle->setText(m.BMsetLock);
    lblBMheadTitle->setText(m.BMsetHead);
    lblLockDistanceTitle->setText(m.BMsetTearOff);
    lblnBMset->setText(m.ON_);
    lblnBMmode->setText(m.BMsetMode1);
    lblnLock->setText(m.ON_);
    btnON->setText(m.ON_);
    btnOff->setText(m.OFF);
    btnMode0->setText(m.BMsetMode0);
    btnMode1->setText(m.BMsetMode1);
    btnON2->setText(m.ON_);
    btnOFF2->setText(m.OFF);
    btnBMhead->setText(m.ParametersBtnSet);
    btnLock->setText(m.ParametersBtnSet);
    btnOK->setText(m.BMsetOK);
    btnCancel->setText(m.ParametersBtnReturn);
    const TTagSections defaults;
    // Without a loaded menu the distances come from a default-constructed TTagSections. It is a
    // named local because globals may refer to it until the end of the method.
    const TTagSections& globals = m_context.menu ? m_context.menu->GlobalInfos() : defaults;
    edtBMhead->setText(QString::number(globals.LenBM));
    edtLock->setText(QString::number(globals.LenLock));
}

// When the online check fails, the method leaves before touching the buttons, so they stay as they
// were.
void TBMset::FormShow() {
    QString port;
    if (!CheckPrinterOnline(m_context, port)) return;
    ReadWithWaitingWindow(m_context, [this] { return GetCurrentItemValueFromPrinterI(); });
    // The decision rests on the caption, not on the result of the read. After a failed read the
    // caption is unchanged, so on a first opening it still says on and the dependent buttons
    // remain enabled. This works as long as the on and off words differ.
    EnableDependentButtons(lblnBMset->text() == m_context.messages.ON_);
}

bool TBMset::GetCurrentItemValueFromPrinterI() {
    const TGlobalString& m = m_context.messages;
    QString port;
    bool online = false;
    GetPrinterPort(m_context, m_context.printerName, port, online);
    if (!online) {
        m_context.ui.MessageBox(m.PrinterNotFound, m_context.printerName, MsgIcon::Warning);
        return false;
    }
    const PrinterAnswer<std::int32_t> read = toolstep::ReadBlackMarkState(m_context, port);
    if (!read && read.why() == NoAnswer::NoDevice) {
        m_context.ui.MessageBox(FormatText(m.PrinterNotFoundOnPort, {port}), m.ErrorTitle, MsgIcon::Error);
        return false;
    }
    if (!read) {
        const bool readDisabled = m_context.menu && m_context.menu->GlobalInfos().AffirmReadDisable;
        if (!readDisabled) m_context.ui.MessageBox(m.PrinterStatusError, m.ErrorTitle, MsgIcon::Warning);
        return false;
    }
    m_iPrinterItemValue = *read;
    ShowState(*read);
    return true;
}

// One state word carries all three settings; the blackmark helpers pick out each of them, so the
// layout of the word is not known here.
void TBMset::ShowState(std::int32_t state) {
    const TGlobalString& m = m_context.messages;
    lblnBMset->setText(blackmark::FunctionOn(state) ? m.ON_ : m.OFF);
    lblnBMmode->setText(blackmark::ModeOne(state) ? m.BMsetMode1 : m.BMsetMode0);
    lblnLock->setText(blackmark::LockOn(state) ? m.ON_ : m.OFF);
}

// The on and off buttons of the function itself are not in the list; otherwise, switching the
// function off would leave no way to switch it on again from this dialog.
void TBMset::EnableDependentButtons(bool enable) {
    for (QPushButton* button : {btnMode0, btnMode1, btnON2, btnOFF2, btnBMhead, btnLock}) button->setEnabled(enable);
}

bool TBMset::SendSetting(const QByteArray& bytes) {
    const TGlobalString& m = m_context.messages;
    if (m_context.runMode == kRunModeStandAlone) {
        const bool written =
            m_context.portFiles && m_context.portFiles->WritePortFile(bytes, m_context.currentPortName);
        if (written)
            m_context.ui.MessageBox(m.SetPrinterSuccessI, m.HintTitle, MsgIcon::Information);
        else
            m_context.ui.MessageBox(m.SetPrinterFail, m.HintTitle, MsgIcon::Error);
        return false;
    }
    QString port;
    if (!CheckPrinterOnline(m_context, port)) return false;
    if (!toolstep::SendBlackMarkSetting(m_context, port, bytes).has_value()) {
        m_context.ui.MessageBox(m.SetPrinterFail, m.HintTitle, MsgIcon::Error);
        return false;
    }
    m_context.ui.MessageBox(m.InkFinish, m.HintTitle, MsgIcon::Question);
    return true;
}

namespace {

// What a switch turns on (1) or off (0), as the state read back shows it.
struct SwitchedBit {
    bool (*read)(std::int32_t state);
    std::int32_t wanted;
};
SwitchedBit BitOf(blackmark::Switch which) {
    switch (which) {
        case blackmark::Switch::FunctionOn: return {blackmark::FunctionOn, 1};
        case blackmark::Switch::FunctionOff: return {blackmark::FunctionOn, 0};
        case blackmark::Switch::Mode0: return {blackmark::ModeOne, 0};
        case blackmark::Switch::Mode1: return {blackmark::ModeOne, 1};
        case blackmark::Switch::LockOn: return {blackmark::LockOn, 1};
        case blackmark::Switch::LockOff: return {blackmark::LockOn, 0};
    }
    return {blackmark::FunctionOn, 1};
}

}  // namespace

void TBMset::ApplySwitch(blackmark::Switch which) {
    if (ExchangeInProgress(m_context)) return;
    const TGlobalString& m = m_context.messages;
    if (m_context.runMode == kRunModeStandAlone) {
        // A port file cannot answer: the labels follow the command.
        SendSetting(blackmark::SwitchCommand(which));
        return;
    }
    QString port;
    if (!CheckPrinterOnline(m_context, port)) return;
    // The state is read back, and the labels show what the printer holds.
    const SwitchedBit bit = BitOf(which);
    std::int32_t state = 0;
    const WriteCheck check = WriteAndConfirm(
        m_context, [&] { return toolstep::SendBlackMarkSetting(m_context, port, blackmark::SwitchCommand(which)); }, 0,
        [&]() -> PrinterAnswer<std::int32_t> {
            const PrinterAnswer<std::int32_t> read = toolstep::ReadBlackMarkState(m_context, port);
            if (!read) return read;
            state = *read;
            return bit.read(state) ? 1 : 0;
        },
        bit.wanted);
    switch (check.verdict) {
        case WriteVerdict::Failed: m_context.ui.MessageBox(m.SetPrinterFail, m.HintTitle, MsgIcon::Error); return;
        case WriteVerdict::Kept: {
            ShowState(state);
            EnableDependentButtons(blackmark::FunctionOn(state));
            const auto onOff = [&m](std::int32_t on) { return on ? m.ON_ : m.OFF; };
            m_context.ui.MessageBox(FormatText(m.PrinterKeptValue, {onOff(bit.wanted), onOff(check.held)}), m.HintTitle,
                                    MsgIcon::Warning);
            return;
        }
        case WriteVerdict::Confirmed:
            ShowState(state);
            EnableDependentButtons(blackmark::FunctionOn(state));
            break;
        case WriteVerdict::Unconfirmed:
        case WriteVerdict::NotConfirmable:
            // The printer took the command but its state cannot be read: the labels follow the
            // command, as without a read-back.
            ShowSwitched(which);
            break;
    }
    m_context.ui.MessageBox(m.InkFinish, m.HintTitle, MsgIcon::Question);
}

void TBMset::ShowSwitched(blackmark::Switch which) {
    const TGlobalString& m = m_context.messages;
    switch (which) {
        case blackmark::Switch::FunctionOn:
            lblnBMset->setText(m.ON_);
            EnableDependentButtons(true);
            break;
        case blackmark::Switch::FunctionOff:
            lblnBMset->setText(m.OFF);
            EnableDependentButtons(false);
            break;
        case blackmark::Switch::Mode0: lblnBMmode->setText(m.BMsetMode0); break;
        case blackmark::Switch::Mode1: lblnBMmode->setText(m.BMsetMode1); break;
        case blackmark::Switch::LockOn: lblnLock->setText(m.ON_); break;
        case blackmark::Switch::LockOff: lblnLock->setText(m.OFF); break;
    }
}

void TBMset::btnONClick() {
    ApplySwitch(blackmark::Switch::FunctionOn);
}
void TBMset::btnOffClick() {
    ApplySwitch(blackmark::Switch::FunctionOff);
}
void TBMset::btnMode0Click() {
    ApplySwitch(blackmark::Switch::Mode0);
}
void TBMset::btnMode1Click() {
    ApplySwitch(blackmark::Switch::Mode1);
}
void TBMset::btnON2Click() {
    ApplySwitch(blackmark::Switch::LockOn);
}
void TBMset::btnOFF2Click() {
    ApplySwitch(blackmark::Switch::LockOff);
}

std::optional<double> TBMset::CheckedDistance(const QLineEdit* field) {
    const TGlobalString& m = m_context.messages;
    const blackmark::DistanceEntry entry = blackmark::DistanceFromText(field->text());
    switch (entry.problem) {
        case blackmark::EntryProblem::None: return entry.millimetres;
        case blackmark::EntryProblem::NotANumber:
            m_context.ui.MessageBox(m.BMsetNotANumber, m.HintTitle, MsgIcon::Warning);
            return std::nullopt;
        case blackmark::EntryProblem::OutOfRange:
            // The message names the range the check takes.
            m_context.ui.MessageBox(FormatText(m.BMsetOutOfRange, {static_cast<int>(blackmark::kLeastMillimetres),
                                                                   static_cast<int>(blackmark::kMostMillimetres)}),
                                    QStringLiteral("Notice"), MsgIcon::Information);
            return std::nullopt;
    }
    return std::nullopt;
}

// The distance passes through two steps: millimetres become printer units, and the units become
// the command bytes. SendSetting's result is not needed, since no caption shows the offset and the
// field already holds what was typed.
void TBMset::btnBMheadClick() {
    if (ExchangeInProgress(m_context)) return;
    if (const std::optional<double> mm = CheckedDistance(edtBMhead))
        SendSetting(blackmark::PrintOffsetCommand(blackmark::PrintOffsetUnits(*mm)));
}

// Same path as the offset button, but with the tear-off conversion and command; the two unit
// helpers are separate and must not be swapped.
void TBMset::btnLockClick() {
    if (ExchangeInProgress(m_context)) return;
    if (const std::optional<double> mm = CheckedDistance(edtLock))
        SendSetting(blackmark::TearOffCommand(blackmark::TearOffUnits(*mm)));
}

void TBMset::btnOKClick() {
    accept();
}
void TBMset::btnCancelClick() {
    reject();
}

// The program ends with this dialog only when it was the program's only window: opened from
// another window (its owner) or beside other shown windows, it just closes.
void TBMset::FormDestroy() {
    // An empty function is checked for here because calling an empty std::function throws, which
    // must not happen during destruction.
    if (parentWidget() != nullptr || !m_endProgram) return;
    const QWidgetList windows = QApplication::topLevelWidgets();
    const bool othersShown = std::any_of(windows.begin(), windows.end(), [this](const QWidget* w) {
        // The dialog can still be in the list of top-level windows while it is being destroyed, so
        // it must not count itself. For example, this dialog plus one visible main window gives
        // true and the program goes on; this dialog plus hidden windows gives false and the
        // program ends.
        return w != this && w->isWindow() && w->isVisible();
    });
    if (!othersShown) m_endProgram();
}

}  // namespace ps
