/*
 * Builds two slider groups on the same spot, one for each encoding, and shows the one that the
 * current item's name selects. m_encoding then governs which slider is used and how a value is
 * read, shown and written. Reads on opening and on the Read button pass through the waiting
 * window, store the value in m_iPrinterItemValue and move the slider. Set writes the visible
 * slider's position and then reads the value back before it reports success, unless the menu's
 * AffirmReadDisable waives that proof.
 */
#include "tools/uHorizontal.h"

#include "base/Diag.h"
#include "comm/AppContext.h"
#include "comm/DriverChannel.h"
#include "comm/ExchangeScope.h"
#include "comm/RepaintPump.h"
#include "comm/ToolSteps.h"
#include "platform/Ui.h"
#include "widgets/PrinterCheckBoxes.h"

#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <optional>

namespace ps {

namespace {

constexpr int kGroupWidth = 295;
constexpr int kGroupHeight = 78;
constexpr int kInner = 10;
constexpr int kButtonTop = 226;
constexpr int kButtonWidth = 70;
constexpr int kButtonHeight = 25;
// Steps of 75 leave 5 pixels between buttons 70 wide; the last ends at 241 + 70 = 311, as far from
// the right edge of 327 as the first is from the left.
constexpr int kButtonLefts[] = {16, 91, 166, 241};

// The numbers under the slider, one cell per position, so that each sits under its stop.
QString ScaleText(int first, int last, bool threeDigits) {
    QString cells;
    for (int p = first; p <= last; ++p) {
        // Padded with zeros to three places when asked: 7 becomes 007 and 12 becomes 012.
        const QString number = threeDigits ? QStringLiteral("%1").arg(p, 3, 10, QLatin1Char('0')) : QString::number(p);
        cells += QStringLiteral("<td align=\"center\">%1</td>").arg(number);
    }
    // The percent sign after 100 is followed by a quote, not a digit, so arg() leaves it alone and
    // replaces just %1.
    return QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr>%1</tr></table>").arg(cells);
}

}  // namespace

// Both groups are built before the encoding is known; FormCreate reads the item and hides the one
// that does not apply.
THorizontal::THorizontal(AppContext& context, QWidget* parent)
    : ToolDialog({kDesignClientWidth, kDesignClientHeight}, parent, kFixedFlags), m_context(context) {
    BuildControls();
    FormCreate();
}

// Sets the caller's slider and scale pointers through the two reference parameters. Qt's parent
// links own the widgets, so the members need no deletion.
QGroupBox* THorizontal::BuildSliderGroup(const char* groupName, const char* sliderName, const char* scaleName,
                                         int first, int last, QSlider*& slider, QLabel*& scale) {
    auto* group = new QGroupBox(this);
    group->setObjectName(QLatin1String(groupName));
    // Both groups get this same rectangle, so they must not be visible together.
    group->setGeometry(kSliderGroupLeft, kSliderGroupTop, kGroupWidth, kGroupHeight);
    slider = new QSlider(Qt::Horizontal, group);
    slider->setObjectName(QLatin1String(sliderName));
    slider->setRange(first, last);
    slider->setPageStep(1);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(1);
    slider->setGeometry(kInner, 16, kGroupWidth - 2 * kInner, 28);
    scale = new QLabel(group);
    scale->setObjectName(QLatin1String(scaleName));
    scale->setTextFormat(Qt::RichText);
    scale->setGeometry(kInner - 4, 46, kGroupWidth - 2 * kInner + 8, 20);
    // A range that starts at zero or below gets plain numbers at full size; one that starts above
    // zero gets padded numbers in smaller type.
    const bool threeDigits = first > 0;
    scale->setText(ScaleText(first, last, threeDigits));
    if (threeDigits) {
        // Twelve three-digit numbers need a smaller type to keep apart within the slider's width.
        QFont small = scale->font();
        small.setPointSizeF(small.pointSizeF() * 0.8);
        scale->setFont(small);
    }
    // Connected after setRange on purpose. setRange lifts a new slider's value from 0 to a first
    // position above zero and emits valueChanged, which would run trckbrpValueChange while btnSet
    // is still null.
    connect(slider, &QSlider::valueChanged, this, &THorizontal::trckbrpValueChange);
    return group;
}

void THorizontal::BuildControls() {
    setObjectName(QStringLiteral("Horizontal"));

    lblpValue = new QLabel(this);
    lblpValue->setObjectName(QStringLiteral("lblpValue"));
    lblpValue->setGeometry(kSliderGroupLeft, 6, kGroupWidth, 18);

    grpType1 = BuildSliderGroup("grpType1", "trckbrpValue", "lblValue", vertical::kOneByteFirst, vertical::kOneByteLast,
                                trckbrpValue, lblValue);
    trckbrpValue->setValue(0);
    grpType2 = BuildSliderGroup("grpType2", "trckbrpValue2", "lblValue2", vertical::kTwoBytesFirst,
                                vertical::kTwoBytesLast, trckbrpValue2, lblValue2);
    // setRange has already put the slider here, so this emits no signal. A different start value
    // would reach trckbrpValueChange before btnSet exists.
    trckbrpValue2->setValue(vertical::kTwoBytesFirst);

    grpInfo = new QGroupBox(this);
    grpInfo->setObjectName(QStringLiteral("grpInfo"));
    // Top is 27 + 78 + 8 = 113 and the bottom edge 113 + 104 = 217, which leaves 9 pixels above
    // the buttons at 226.
    grpInfo->setGeometry(kSliderGroupLeft, kSliderGroupTop + kGroupHeight + 8, kGroupWidth, 104);
    lblInfo = new QLabel(grpInfo);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblInfo->setGeometry(kInner, 20, kGroupWidth - 2 * kInner, 104 - 26);

    // slot is an index into kButtonLefts and must stay within 0 to 3.
    const auto button = [this](const char* name, int slot) {
        auto* b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        b->setGeometry(kButtonLefts[slot], kButtonTop, kButtonWidth, kButtonHeight);
        return b;
    };
    btnRead = button("btnRead", 0);
    btnPrn = button("btnPrn", 1);
    btnSet = button("btnSet", 2);
    btnReturn = button("btnReturn", 3);
    connect(btnRead, &QPushButton::clicked, this, &THorizontal::btnReadClick);
    connect(btnPrn, &QPushButton::clicked, this, &THorizontal::btnPrnClick);
    connect(btnSet, &QPushButton::clicked, this, &THorizontal::btnSetClick);
    connect(btnReturn, &QPushButton::clicked, this, &THorizontal::btnReturnClick);
}

void THorizontal::FormCreate() {
    const TGlobalString& text = m_context.messages;
    setWindowTitle(text.ParametersCaption);
    btnRead->setText(text.VerticalBtnRead);
    btnPrn->setText(text.btnInkPrn);
    btnSet->setText(text.ParametersBtnSet);
    btnReturn->setText(text.ParametersBtnReturn);
    lblpValue->setText(text.ParametersTitle);
    grpInfo->setTitle(text.ParametersNoteTitle);

    // Kept in m_item because FormShow needs the same item's title and explanation later.
    if (m_context.menu) m_context.menu->GetItem(m_context.currentPageId, m_context.currentItemIndex, m_item);
    m_encoding = vertical::EncodingOfItem(m_item.Name);
    // The two tests exclude each other, which keeps the overlapping groups from showing at once.
    grpType1->setVisible(m_encoding == vertical::Encoding::OneByte);
    grpType2->setVisible(m_encoding == vertical::Encoding::TwoBytes);
}

// Decides by the encoding and not by isVisible(), which is false for child widgets until the
// dialog itself is shown.
QSlider* THorizontal::VisibleSlider() const {
    return m_encoding == vertical::Encoding::OneByte ? trckbrpValue : trckbrpValue2;
}

void THorizontal::FormShow() {
    lblInfo->setText(m_item.Explain);
    setWindowTitle(m_item.Title);
    QString portName;
    // When the check fails the dialog stays open with the slider at its start position, and Read
    // can try again.
    if (!CheckPrinterOnline(m_context, portName)) return;
    // The value is read through the driver data channel, which serves every port.
    ReadWithWaitingWindow();
}

void THorizontal::ReadWithWaitingWindow() {
    // The ps:: is needed: inside the class the member of the same name hides the free function.
    // The result is dropped because the callback reports its own failures.
    ps::ReadWithWaitingWindow(m_context, [this] { return GetCurrentItemValueFromPrinterI(); });
}

void THorizontal::btnReadClick() {
    if (ExchangeInProgress(m_context)) return;
    ReadWithWaitingWindow();
}

// Looks the port up first so that a missing printer gets its own message, with the printer's name
// as the title, apart from the one for a failed read.
bool THorizontal::GetCurrentItemValueFromPrinterI() {
    QString portName;
    bool online = false;
    GetPrinterPort(m_context, m_context.printerName, portName, online);
    if (!online) {
        m_context.ui.MessageBox(m_context.messages.PrinterNotFound, m_context.printerName, MsgIcon::Warning);
        return false;
    }
    if (GetItemValueFromUSBPrinterI(m_iPrinterItemValue)) {
        DiagFormatTagged(QStringLiteral("【%s】返回值 = %d"), {m_item.Title, m_iPrinterItemValue},
                         QStringLiteral("參數返回值"));
        ShowValue(m_iPrinterItemValue);
        return true;
    }
    // AffirmReadDisable suppresses the message but not the failure: the method still returns
    // false. Without a menu the message is shown.
    if (!m_context.menu || !m_context.menu->GlobalInfos().AffirmReadDisable)
        m_context.ui.MessageBox(m_context.messages.PrinterStatusError, m_context.messages.ErrorTitle, MsgIcon::Warning);
    return false;
}

// Writes the argument on success alone; after a failure the caller's variable, here
// m_iPrinterItemValue, keeps its previous value.
bool THorizontal::GetItemValueFromUSBPrinterI(std::int32_t& iPrinterItemValue) {
    QString portName;
    if (!CheckPrinterOnline(m_context, portName)) return false;
    const std::optional<std::int32_t> value = toolstep::ReadVerticalAdjustment(m_context, m_encoding);
    if (!value) return false;
    iPrinterItemValue = *value;
    return true;
}

// Values beyond the slider's range show at its nearest end.
void THorizontal::ShowValue(std::int32_t value) {
    // The slider holds positions and not printer values, so a value read is converted first. Set
    // goes the other way without converting: it hands the position and the encoding to toolstep.
    VisibleSlider()->setValue(vertical::PositionFromValue(m_encoding, value));
}

// Runs for both sliders, and also when ShowValue moves one, not just when the user does. It needs
// btnSet to exist.
void THorizontal::trckbrpValueChange() {
    btnSet->setEnabled(true);
}

void THorizontal::btnPrnClick() {
    if (ExchangeInProgress(m_context)) return;
    QString portName;
    if (!CheckPrinterReady(m_context, portName)) return;
    // Asked after the ready check, so the user is not asked to confirm a print that cannot start.
    // An answer other than Ok sends nothing.
    if (m_context.ui.MessageBox(m_context.messages.Adjust, m_context.messages.HintTitle, MsgIcon::Question,
                                MsgButtons::OkCancel) != MsgResult::Ok)
        return;
    if (!toolstep::PrintVerticalPattern(m_context))
        m_context.ui.MessageBox(m_context.messages.SetPrinterFail, m_context.messages.HintTitle, MsgIcon::Warning);
}

void THorizontal::btnSetClick() {
    if (ExchangeInProgress(m_context)) return;
    QString portName;
    if (!CheckPrinterReady(m_context, portName)) return;
    // A failed write closes the dialog after the message, whereas a failed read-back further down
    // leaves it open.
    if (!toolstep::SetVerticalAdjustment(m_context, m_encoding, VisibleSlider()->value())) {
        m_context.ui.MessageBox(m_context.messages.SetPrinterFail, m_context.messages.HintTitle, MsgIcon::Warning);
        done(QDialog::Rejected);
        return;
    }
    const bool affirmReadDisable = m_context.menu && m_context.menu->GlobalInfos().AffirmReadDisable;
    bool readBack = false;
    {
        // The scope lives for the read-back alone; the block ends it before a message box opens.
        const ExchangeScope scope(m_context);
        readBack = GetItemValueFromUSBPrinterI(m_iPrinterItemValue);
    }
    // With AffirmReadDisable set, a write that went through counts as success even when the
    // read-back brings no value.
    if (readBack || affirmReadDisable) {
        ShowValue(m_iPrinterItemValue);
        btnReturn->setText(m_context.messages.ParametersBtnReturn);
        m_context.ui.MessageBox(m_context.messages.SetPrinterSuccessI, m_context.messages.HintTitle,
                                MsgIcon::Information);
        return;
    }
    // Written but not confirmed: the user is told so rather than left without an answer.
    m_context.ui.MessageBox(m_context.messages.PrinterStatusError, m_context.messages.ErrorTitle, MsgIcon::Warning);
}

void THorizontal::btnReturnClick() {
    if (ExchangeInProgress(m_context)) return;
    // Rejected is the result after a successful Set too, so it does not tell the caller whether a
    // value was written.
    done(QDialog::Rejected);
}

}  // namespace ps
