/*
 * Lays out the dialog, then reads and writes the dry time as a slider position in steps of half a
 * second. FormShow fills in the menu item's texts and reads through the waiting window; the Read
 * button calls the same inner read directly. A successful read is kept in m_iPrinterItemValue,
 * which stays unchanged when a later read fails or a new time is set. The mechanism name from the
 * menu goes with the read and the write alike.
 */
#include "tools/uInkDry.h"

#include "base/Diag.h"
#include "comm/AppContext.h"
#include "comm/ExchangeScope.h"
#include "comm/RepaintPump.h"
#include "comm/ToolSteps.h"
#include "menu/Scheme.h"
#include "platform/Ui.h"
#include "protocol/InkDryCommands.h"
#include "widgets/PrinterCheckBoxes.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <optional>

namespace ps {

namespace {

constexpr int kMargin = 8;
constexpr int kInfoHeight = 96;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 8;
// Width of one scale mark's cell; the text is centred in it, so half of it lies on each side of
// the tick.
constexpr int kMarkWidth = 40;

}  // namespace

TInkDry::TInkDry(AppContext& context, QWidget* parent)
    : ToolDialog({kClientWidth, kClientHeight}, parent, kFixedOnTopFlags), m_context(context) {
    BuildControls();
    FormCreate();
}

void TInkDry::BuildControls() {
    setObjectName(QStringLiteral("InkDry"));

    pnlDry = new QFrame(this);
    pnlDry->setObjectName(QStringLiteral("pnlDry"));
    // The panel fills the client area from 0, 0, so positions inside it equal positions in the
    // dialog.
    pnlDry->setGeometry(0, 0, kClientWidth, kClientHeight);

    const int innerWidth = kClientWidth - 2 * kMargin;
    grpInfo = new QGroupBox(pnlDry);
    grpInfo->setObjectName(QStringLiteral("grpInfo"));
    grpInfo->setGeometry(kMargin, kMargin, innerWidth, kInfoHeight);
    lblInfo = new QLabel(grpInfo);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblInfo->setGeometry(8, 20, innerWidth - 16, kInfoHeight - 26);

    // bottom() is the last row inside the rectangle: 8 + 96 - 1 = 103, so the title starts at 113,
    // the slider at 135 and the scale at 167.
    int top = grpInfo->geometry().bottom() + 10;
    lblTitle = new QLabel(pnlDry);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setGeometry(kMargin + 4, top, innerWidth - 8, 18);
    top += 22;

    trckbrTime = new QSlider(Qt::Horizontal, pnlDry);
    trckbrTime->setObjectName(QStringLiteral("trckbrTime"));
    trckbrTime->setRange(inkdry::kFirstPosition, inkdry::kLastPosition);
    trckbrTime->setPageStep(1);
    trckbrTime->setSingleStep(1);
    trckbrTime->setTickPosition(QSlider::TicksBelow);
    trckbrTime->setTickInterval(1);
    trckbrTime->setGeometry(kMargin + 4, top, innerWidth - 8, 30);
    top += 32;

    // The scale under the slider: one mark under each tick, so that it lines up in any font.
    lblTime = new QLabel(pnlDry);
    lblTime->setObjectName(QStringLiteral("lblTime"));
    lblTime->setGeometry(kMargin, top, innerWidth, 18);
    // The label has no text of its own, as the marks are separate child labels; this gives a
    // screen reader the whole scale.
    lblTime->setAccessibleName(QStringLiteral("0s 0.5s 1s 1.5s 2s"));
    QStyleOptionSlider option;
    option.initFrom(trckbrTime);
    option.orientation = Qt::Horizontal;
    // The handle's length depends on the style. Its centre can travel the slider's width less this
    // length, and the ticks are spread over that span.
    const int handle = trckbrTime->style()->pixelMetric(QStyle::PM_SliderLength, &option, trckbrTime);
    const int span = trckbrTime->width() - handle;
    for (int position = inkdry::kFirstPosition; position <= inkdry::kLastPosition; ++position) {
        // One position is half a second: 1 gives 0.5s and 3 gives 1.5s. number() drops needless
        // zeros, so 4 gives 2s.
        auto* mark = new QLabel(QString::number(position * 0.5) + QLatin1Char('s'), lblTime);
        mark->setObjectName(QStringLiteral("lblTime%1").arg(position));
        mark->setAlignment(Qt::AlignCenter);
        // Tick position in the scale label's coordinates. The slider starts 4 pixels to the right
        // of the label, so with a handle 10 wide the first tick is at 4 + 5 + 0 = 9.
        const int tick = trckbrTime->x() - lblTime->x() + handle / 2 +
                         QStyle::sliderPositionFromValue(inkdry::kFirstPosition, inkdry::kLastPosition, position, span);
        // Keeps the end marks inside the label, which would otherwise cut them off. A first tick
        // at 9 would put its cell at 9 - 20 = -11; the clamp moves it to 0, so that mark sits a
        // little inward of its tick.
        mark->setGeometry(std::clamp(tick - kMarkWidth / 2, 0, lblTime->width() - kMarkWidth), 0, kMarkWidth, 18);
    }

    const int buttonTop = kClientHeight - kMargin - kButtonHeight;
    btnReturn = new QPushButton(pnlDry);
    btnReturn->setObjectName(QStringLiteral("btnReturn"));
    // The row is laid out from right to left, each further button placed from the one before it,
    // so this one has to be positioned first.
    btnReturn->setGeometry(kClientWidth - kMargin - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight);
    btnRead = new QPushButton(pnlDry);
    btnRead->setObjectName(QStringLiteral("btnRead"));
    btnRead->setGeometry(btnReturn->x() - kButtonGap - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight);
    btnSet = new QPushButton(pnlDry);
    btnSet->setObjectName(QStringLiteral("btnSet"));
    btnSet->setGeometry(btnRead->x() - kButtonGap - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight);
    for (QPushButton* button : {btnSet, btnRead, btnReturn}) button->setAutoDefault(false);

    // Connected once btnSet exists, because trckbrTimeChange uses it. The setRange above ran
    // before the connection and so could not reach that slot.
    connect(trckbrTime, &QSlider::valueChanged, this, &TInkDry::trckbrTimeChange);
    connect(btnSet, &QPushButton::clicked, this, &TInkDry::btnSetClick);
    connect(btnRead, &QPushButton::clicked, this, &TInkDry::btnReadClick);
    connect(btnReturn, &QPushButton::clicked, this, &TInkDry::btnReturnClick);
}

// Sets the captions that do not depend on the menu item; FormShow replaces the window title when
// it finds the item.
void TInkDry::FormCreate() {
    const TGlobalString& text = m_context.messages;
    setWindowTitle(text.ParametersCaption);
    grpInfo->setTitle(text.ParametersNoteTitle);
    btnReturn->setText(text.ParametersBtnReturn);
    btnSet->setText(text.ParametersBtnSet);
    btnRead->setText(text.ReadData);
}

void TInkDry::FormShow() {
    TSettingItem item;
    // The item's texts are applied if the lookup succeeds; otherwise the captions from FormCreate
    // stay.
    if (m_context.menu && m_context.menu->GetItem(m_context.currentPageId, m_context.currentItemIndex, item)) {
        lblInfo->setText(item.Explain);
        setWindowTitle(item.Title);
        lblTitle->setText(item.Note);
    }
    lblTime->raise();

    QString portName;
    // Without a printer online the dialog still opens, with the slider where it was, and no read
    // is tried.
    if (!CheckPrinterOnline(m_context, portName)) return;
    ReadWithWaitingWindow(m_context, [this] { return GetCurrentItemValueFromPrinterI(); });
}

// The read used on opening: it wraps the inner read with a log entry and an error message, which
// is why FormShow can ignore the result.
bool TInkDry::GetCurrentItemValueFromPrinterI() {
    QString portName;
    if (!CheckPrinterOnline(m_context, portName)) return false;
    std::uint32_t value = 0;
    if (GetItemValueFromUSBPrinterI(value)) {
        // The window title names the item here, since FormShow does not keep the item itself. The
        // cast to qint64 holds the full unsigned range without turning large values negative.
        DiagFormatTagged(QStringLiteral("【%s】返回值 = %d"), {windowTitle(), static_cast<qint64>(value)},
                         QStringLiteral("參數返回值"));
        ShowValue(value);
        return true;
    }
    if (!AffirmReadDisable())
        m_context.ui.MessageBox(m_context.messages.PrinterStatusError, m_context.messages.ErrorTitle, MsgIcon::Warning);
    return false;
}

bool TInkDry::GetItemValueFromUSBPrinterI(std::uint32_t& value) {
    QString portName;
    if (!CheckPrinterReady(m_context, portName)) return false;
    // A reply too short to hold the time, or another command's, is a failed read.
    const std::optional<std::uint32_t> decoded = toolstep::ReadDryTime(m_context, Mechanism());
    if (!decoded) return false;
    // Stored on success alone, so the member still holds the last good value when a read fails;
    // btnReadClick relies on that.
    m_iPrinterItemValue = *decoded;
    value = *decoded;
    return true;
}

// A time beyond 2 seconds puts the slider at its end.
void TInkDry::ShowValue(std::uint32_t value) {
    // The limit is applied while the value is still unsigned. Cast first, a huge reply could turn
    // negative and land at the left end; this way 5, or 2.5 seconds, and everything above it show
    // at position 4.
    trckbrTime->setValue(static_cast<int>(std::min<std::uint32_t>(value, inkdry::kLastPosition)));
}

void TInkDry::btnReadClick() {
    if (ExchangeInProgress(m_context)) return;
    std::uint32_t value = 0;
    // Shows the member and not the local variable: when the read fails but AffirmReadDisable is
    // set, the last good value is shown. Otherwise a failed read leaves the slider alone.
    if (GetItemValueFromUSBPrinterI(value) || AffirmReadDisable()) ShowValue(m_iPrinterItemValue);
}

// Also runs when ShowValue changes the slider's position, not just when the user drags it.
void TInkDry::trckbrTimeChange() {
    btnSet->setEnabled(true);
}

void TInkDry::btnSetClick() {
    if (ExchangeInProgress(m_context)) return;
    QString portName;
    if (!CheckPrinterReady(m_context, portName)) return;
    // Passes the slider's position as it is, so 3 asks for 1.5 seconds. The result is not read
    // back, and the dialog stays open whether or not the write worked.
    if (toolstep::SetDryTime(m_context, trckbrTime->value(), Mechanism()))
        m_context.ui.MessageBox(m_context.messages.InkFinish, m_context.messages.HintTitle, MsgIcon::Information);
    else
        m_context.ui.MessageBox(m_context.messages.SetPrinterFail, m_context.messages.HintTitle, MsgIcon::Error);
}

void TInkDry::btnReturnClick() {
    if (ExchangeInProgress(m_context)) return;
    done(QDialog::Rejected);
}

// Brings Escape and the window's close button under the same exchange check as the Return button.
// btnReturnClick calls done(), since calling reject() from there would recurse.
void TInkDry::reject() {
    btnReturnClick();
}

// Looked up for each exchange instead of being cached, so a read and a write both follow the
// menu's current setting.
QString TInkDry::Mechanism() const {
    return m_context.menu ? m_context.menu->GlobalInfos().SettingCommand : QString();
}

// False without a menu, so in that case a failed read on opening is reported.
bool TInkDry::AffirmReadDisable() const {
    return m_context.menu && m_context.menu->GlobalInfos().AffirmReadDisable;
}

}  // namespace ps
