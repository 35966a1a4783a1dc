#include "tools/uInkSet.h"

#include "base/Diag.h"
#include "base/TextFormat.h"
#include "comm/AppContext.h"
#include "comm/DriverChannel.h"
#include "comm/ExchangeScope.h"
#include "comm/ItemWrite.h"
#include "comm/RepaintPump.h"
#include "menu/Scheme.h"
#include "platform/Ui.h"
#include "protocol/Mechanisms.h"
#include "widgets/PrinterCheckBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

namespace ps {

namespace {

// The scales under the slider.
const QString kSignedScale =
    QStringLiteral("-10  -9  -8  -7    -6  -5  -4  -3   -2   -1    0   1    2    3    4    5    6   7    8   9   10");
const QString kA120Scale = QStringLiteral(
    "  0        1        2        3        4         5        6       7        8       9      10     11      12");
const QString kA120FineScale = QStringLiteral(
    "  0     1      2      3     4     5     6     7     8     9    10    11    12    13    14    15   16");

// The combo box's entries on A120: entry index + 1 is the adjust type.
constexpr int kFirstFineEntry = 4;
// On A120 the combo box moves here, to the left end of the row that the hidden check boxes leave
// free.
constexpr int kA120ComboLeft = 5;

constexpr int kMargin = 5;
constexpr int kRowTop = 30;
constexpr int kSliderTop = 60;
constexpr int kSliderHeight = 28;
constexpr int kScaleHeight = 16;
constexpr int kScaleInset = 8;
constexpr int kNoteTop = 112;
constexpr int kNoteHeight = 98;
constexpr int kButtonTop = 218;
constexpr int kButtonWidth = 71;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 5;
// The scale under the slider: its text is the numbers of the positions, separated by blanks;
// each is drawn centred under the handle's place for its position, whatever the font and style.
class ScaleLabel final : public QLabel {
public:
    // Only borrows the slider, which must live as long as this label can be painted. Both need the
    // same parent, because their x() values are subtracted from each other.
    ScaleLabel(const QSlider* slider, QWidget* parent) : QLabel(parent), m_slider(slider) {}

protected:
    // Replaces QLabel's own painting entirely, otherwise the raw string with its blanks would be
    // drawn too.
    void paintEvent(QPaintEvent*) override {
        const QStringList numbers = text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A single number would give a range of zero length, so nothing is drawn.
        if (numbers.size() < 2) return;
        QStyleOptionSlider option;
        option.initFrom(m_slider);
        option.orientation = Qt::Horizontal;
        const int handle = m_slider->style()->pixelMetric(QStyle::PM_SliderLength, &option, m_slider);
        const int span = m_slider->width() - handle;
        const int last = static_cast<int>(numbers.size()) - 1;
        const QFontMetrics metrics(font());
        QPainter painter(this);
        for (int i = 0; i <= last; ++i) {
            // The handle's centre moves over the slider's width less one handle. With the slider
            // at 13, the label at 0, a 16 pixel handle and a span of 340, number 10 of 0 to 20 is
            // centred at 13 + 8 + 170 = 191.
            const int centre = m_slider->x() - x() + handle / 2 + QStyle::sliderPositionFromValue(0, last, i, span);
            const int width = metrics.horizontalAdvance(numbers[i]) + 2;
            painter.drawText(QRect(centre - width / 2, 0, width, height()), Qt::AlignCenter, numbers[i]);
        }
    }

private:
    const QSlider* m_slider;
};

QPushButton* MakeButton(QWidget* parent, const char* name, int slot) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    // Slots are 76 pixels apart: slot 0 starts at 5 and slot 4 at 309.
    button->setGeometry(kMargin + slot * (kButtonWidth + kButtonGap), kButtonTop, kButtonWidth, kButtonHeight);
    return button;
}

QCheckBox* MakeCheckBox(QWidget* parent, const char* name, int slot) {
    auto* box = new QCheckBox(parent);
    box->setObjectName(QLatin1String(name));
    // Slots are 120 pixels apart, so the three boxes start at 12, 132 and 252.
    box->setGeometry(kMargin + 7 + slot * 120, kRowTop, 115, 22);
    return box;
}

}  // namespace

TfrmInkSet::TfrmInkSet(AppContext& context, QWidget* parent)
    : ToolDialog({kDesignClientWidth, kDesignClientHeight}, parent, kFixedOnTopFlags), m_context(context) {
    BuildControls();
    FormCreate();
}

void TfrmInkSet::BuildControls() {
    setObjectName(QStringLiteral("frmInkSet"));
    const int innerWidth = kDesignClientWidth - 2 * kMargin;

    lbl1 = new QLabel(QStringLiteral("参数选项："), this);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setGeometry(kMargin + 3, 8, innerWidth - 6, 18);

    chkDraft = MakeCheckBox(this, "chkDraft", 0);
    chkDraft->setText(QStringLiteral("经济"));
    chkNormal = MakeCheckBox(this, "chkNormal", 1);
    chkNormal->setText(QStringLiteral("标准"));
    // Ticked before the signals are connected, so this starts no read. It agrees with the kNormal
    // type that FormShow sets.
    chkNormal->setChecked(true);
    chkQuality = MakeCheckBox(this, "chkQuality", 2);
    chkQuality->setText(QStringLiteral("优质"));

    cbbDPI = new QComboBox(this);
    cbbDPI->setObjectName(QStringLiteral("cbbDPI"));
    cbbDPI->setGeometry(kMargin + 100, kRowTop - 1, 170, 24);
    // The order is part of the logic: cbbDPIChange takes index + 1 as the adjust type, so "300DPI"
    // is 1 and the first fine tuning entry is 5.
    cbbDPI->addItems({QStringLiteral("300DPI"), QStringLiteral("600DPI"), QStringLiteral("1200DPI"),
                      QStringLiteral("2400DPI"), QStringLiteral("水平微调"), QStringLiteral("垂直微调")});
    // Shows "300DPI" with no entry chosen until the user picks one.
    cbbDPI->setPlaceholderText(QStringLiteral("300DPI"));
    // Adding items to an empty combo box selects the first one. Going back to -1 means that
    // picking the first entry is still a change, and so still triggers a read.
    cbbDPI->setCurrentIndex(-1);
    cbbDPI->hide();

    trckbrAdjust = new QSlider(Qt::Horizontal, this);
    trckbrAdjust->setObjectName(QStringLiteral("trckbrAdjust"));
    // Inset, so that the scale's outer numbers fit under the handle's outer places.
    trckbrAdjust->setGeometry(kMargin + kScaleInset, kSliderTop, innerWidth - 2 * kScaleInset, kSliderHeight);
    // Position 0 stands under "-10", 10 under "0" and 20 under "10" on the signed scale.
    trckbrAdjust->setRange(0, 20);
    trckbrAdjust->setPageStep(1);
    trckbrAdjust->setSingleStep(1);
    trckbrAdjust->setTickPosition(QSlider::TicksBelow);
    trckbrAdjust->setTickInterval(1);

    lblAdjust = new ScaleLabel(trckbrAdjust, this);
    lblAdjust->setObjectName(QStringLiteral("lblAdjust"));
    // Wider than the slider, the full width of the window, so that the outermost numbers are not
    // cut off at the label's edges.
    lblAdjust->setGeometry(0, kSliderTop + kSliderHeight, kDesignClientWidth, kScaleHeight);
    // A first scale for the range just set; on A120 FormShow chooses range and numbers again.
    ShowScale(trckbrAdjust->maximum());

    grp1 = new QGroupBox(QStringLiteral("说明："), this);
    grp1->setObjectName(QStringLiteral("grp1"));
    grp1->setGeometry(kMargin, kNoteTop, innerWidth, kNoteHeight);
    lblInfo = new QLabel(grp1);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblInfo->setGeometry(8, 20, innerWidth - 16, kNoteHeight - 26);

    btnPrn = MakeButton(this, "btnPrn", 0);
    btnPrn->setText(QStringLiteral("打印"));
    btnResult = MakeButton(this, "btnResult", 1);
    btnResult->setText(QStringLiteral("调整结果"));
    btnResult->hide();
    btnDefault = MakeButton(this, "btnDefault", 2);
    btnDefault->setText(QStringLiteral("默认值"));
    btnSet = MakeButton(this, "btnSet", 3);
    btnSet->setText(QStringLiteral("设置"));
    btnSet->setEnabled(false);  // until the slider moves
    btnClose = MakeButton(this, "btnClose", 4);
    btnClose->setText(QStringLiteral("取消"));

    // The toggled signal also fires when code changes a box, which is why ChooseCheckBox ignores
    // boxes that are not ticked.
    connect(chkDraft, &QCheckBox::toggled, this, &TfrmInkSet::chkDraftClick);
    connect(chkNormal, &QCheckBox::toggled, this, &TfrmInkSet::chkNormalClick);
    connect(chkQuality, &QCheckBox::toggled, this, &TfrmInkSet::chkQualityClick);
    connect(cbbDPI, &QComboBox::currentIndexChanged, this, &TfrmInkSet::cbbDPIChange);
    connect(trckbrAdjust, &QSlider::valueChanged, this, &TfrmInkSet::trckbrAdjustChange);
    connect(btnDefault, &QPushButton::clicked, this, &TfrmInkSet::btnDefaultClick);
    connect(btnSet, &QPushButton::clicked, this, &TfrmInkSet::btnSetClick);
    connect(btnPrn, &QPushButton::clicked, this, &TfrmInkSet::btnPrnClick);
    connect(btnResult, &QPushButton::clicked, this, &TfrmInkSet::btnResultClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmInkSet::btnCloseClick);
}

void TfrmInkSet::FormCreate() {
    const TGlobalString& m = m_context.messages;
    setWindowTitle(m.ParametersCaption);
    lbl1->setText(m.ParametersTitle);
    grp1->setTitle(m.ParametersNoteTitle);
    chkDraft->setText(m.DraftPrint);
    chkNormal->setText(m.NormalPrint2);
    chkQuality->setText(m.QualityPrint);
    btnPrn->setText(m.btnInkPrn);
    btnResult->setText(m.AlignmentResult);
    btnSet->setText(m.ParametersBtnSet);
    btnClose->setText(m.ParametersBtnReturn);
    btnDefault->setText(m.ParametersBtnDefault);
    // Only the two fine tuning entries are translated; the resolution names stay as built.
    // Changing an entry's text does not alter the selection, so no read starts.
    cbbDPI->setItemText(kFirstFineEntry, m.HorizontalFineTuning);
    cbbDPI->setItemText(kFirstFineEntry + 1, m.VerticalFineTuning);
}

QString TfrmInkSet::Mechanism() const {
    return m_context.menu ? m_context.menu->GlobalInfos().SettingCommand : QString();
}

// Looks the item up on each call and returns a copy, a default one if there is no menu.
TSettingItem TfrmInkSet::Item() const {
    TSettingItem item;
    if (m_context.menu) m_context.menu->GetItem(m_context.currentPageId, m_context.currentItemIndex, item);
    return item;
}

void TfrmInkSet::FormShow() {
    const TSettingItem item = Item();
    lblInfo->setText(item.Explain);
    setWindowTitle(item.Title);

    const AlignmentModes modes = MechanismOf(Mechanism()).alignment.modes;
    if (modes == AlignmentModes::ThreeBoxes) {
        chkNormal->setText(m_context.messages.NormalPrint2);
        chkQuality->show();
        btnResult->hide();
    } else if (modes == AlignmentModes::TwoBoxes) {
        chkNormal->setText(m_context.messages.NormalPrint);
        chkQuality->hide();
        btnResult->hide();
    } else if (modes == AlignmentModes::ModeList) {
        cbbDPI->move(kA120ComboLeft, cbbDPI->y());
        cbbDPI->show();
        chkDraft->hide();
        chkNormal->hide();
        chkQuality->hide();
        btnResult->show();
        ShowScale(alignment::SliderMaximum(Mechanism(), alignment::kNormal));
    }
    lblAdjust->raise();

    m_iAdjustType = alignment::kNormal;
    ReadWithWaiting();
}

// The slider's range and the numbers under it.
void TfrmInkSet::ShowScale(int maximum) {
    const bool a120 = MechanismOf(Mechanism()).alignment.positionIsValue;
    lblAdjust->setText(!a120                                                                 ? kSignedScale
                       : maximum > alignment::SliderMaximum(Mechanism(), alignment::kNormal) ? kA120FineScale
                                                                                             : kA120Scale);
    trckbrAdjust->setMaximum(maximum);
    lblAdjust->update();
}

void TfrmInkSet::ReadWithWaiting() {
    QString portName;
    // Checked before the waiting window comes into play, so an offline printer ends the attempt
    // here.
    if (!CheckPrinterOnline(m_context, portName)) return;
    ReadWithWaitingWindow(m_context, [this] { return GetCurrentItemValueFromPrinterI(); });
}

bool TfrmInkSet::GetCurrentItemValueFromPrinterI() {
    QString portName;
    bool online = false;
    // A failed port lookup and an offline printer get the same message.
    if (!GetPrinterPort(m_context, m_context.printerName, portName, online) || !online) {
        m_context.ui.MessageBox(m_context.messages.PrinterNotFound, m_context.printerName, MsgIcon::Warning);
        return false;
    }
    if (GetItemValueFromUSBPrinterI(m_iPrinterItemValue)) {
        DiagTagged(FormatText(u"【%s】返回值 = %d", {Item().Title, m_iPrinterItemValue}), QStringLiteral("參數返回值"));
        // The printer's number is turned into a position first; m_iPrinterItemValue keeps it
        // unconverted.
        trckbrAdjust->setValue(alignment::SliderPosition(Mechanism(), m_iPrinterItemValue));
        return true;
    }
    // Where the menu sets AffirmReadDisable, a failed read is not reported, but the result is
    // still false.
    if (!m_context.menu || !m_context.menu->GlobalInfos().AffirmReadDisable)
        m_context.ui.MessageBox(m_context.messages.PrinterStatusError, m_context.messages.ErrorTitle, MsgIcon::Warning);
    return false;
}

bool TfrmInkSet::GetItemValueFromUSBPrinterI(std::int32_t& value) {
    QString portName;
    if (!CheckPrinterOnline(m_context, portName)) return false;
    const PrinterAnswer<std::int32_t> decoded = toolstep::ReadAlignment(m_context, Mechanism(), m_iAdjustType);
    if (!decoded) return false;
    value = *decoded;
    return true;
}

// A print mode box acts only when it becomes ticked: at most one is ticked.
void TfrmInkSet::ChooseCheckBox(QCheckBox* chosen, int adjustType) {
    // Clearing the other boxes below fires their own toggled signals and leads back here. Those
    // calls stop at this test because their box is unticked, so one click causes one read.
    if (!chosen->isChecked() || ExchangeInProgress(m_context)) return;
    for (QCheckBox* box : {chkDraft, chkNormal, chkQuality})
        if (box != chosen) box->setChecked(false);
    m_iAdjustType = adjustType;
    ReadWithWaiting();
}

void TfrmInkSet::chkDraftClick() {
    ChooseCheckBox(chkDraft, alignment::kEconomy);
}
void TfrmInkSet::chkNormalClick() {
    ChooseCheckBox(chkNormal, alignment::kNormal);
}
void TfrmInkSet::chkQualityClick() {
    ChooseCheckBox(chkQuality, alignment::kQuality);
}

// Entry 0 gives type 1 and entry 4 gives type 5; -1 means that nothing is chosen. The range is set
// before the read, because a slider still limited to 12 would cut off a larger position.
void TfrmInkSet::cbbDPIChange() {
    const int entry = cbbDPI->currentIndex();
    if (entry < 0 || ExchangeInProgress(m_context)) return;
    m_iAdjustType = entry + 1;
    ShowScale(alignment::SliderMaximum(Mechanism(), m_iAdjustType));
    ReadWithWaiting();
}

void TfrmInkSet::trckbrAdjustChange() {
    btnSet->setEnabled(true);
}

void TfrmInkSet::btnDefaultClick() {
    trckbrAdjust->setValue(alignment::DefaultPosition(Item()));
    // Enabled explicitly, since a slider already at the default position sends no valueChanged and
    // Set would stay disabled.
    btnSet->setEnabled(true);
}

void TfrmInkSet::btnSetClick() {
    if (!m_context.menu || ExchangeInProgress(m_context)) return;
    QString portName;
    if (!CheckPrinterReady(m_context, portName)) return;
    const TGlobalString& m = m_context.messages;
    const int wanted = trckbrAdjust->value();
    // The slider positions are compared: the read gives the value in the mechanism's encoding.
    const WriteCheck check = WriteAndConfirm(
        m_context,
        [&] {
            return toolstep::SetAlignment(m_context, m_context.currentPageId, m_context.currentItemIndex, m_iAdjustType,
                                          wanted);
        },
        0,
        [&]() -> PrinterAnswer<std::int32_t> {
            const PrinterAnswer<std::int32_t> read = toolstep::ReadAlignment(m_context, Mechanism(), m_iAdjustType);
            if (!read) return read;
            m_iPrinterItemValue = *read;
            return alignment::SliderPosition(Mechanism(), *read);
        },
        wanted);
    switch (check.verdict) {
        case WriteVerdict::Failed:
            if (check.why == NoAnswer::BadCommand) {
                m_context.ui.MessageBox(check.detail, m.HintTitle, MsgIcon::Error);
                return;
            }
            m_context.ui.MessageBox(m.SetPrinterFail, m.HintTitle, MsgIcon::Warning);
            done(QDialog::Rejected);
            return;
        case WriteVerdict::Unconfirmed:
            m_context.ui.MessageBox(m.SetPrinterTimeout, m.HintTitle, MsgIcon::Error);
            return;
        case WriteVerdict::Kept:
            trckbrAdjust->setValue(check.held);
            m_context.ui.MessageBox(
                FormatText(m.PrinterKeptValue, {QString::number(wanted), QString::number(check.held)}), m.HintTitle,
                MsgIcon::Warning);
            return;
        case WriteVerdict::Confirmed:
        case WriteVerdict::NotConfirmable: break;
    }
    trckbrAdjust->setValue(alignment::SliderPosition(Mechanism(), m_iPrinterItemValue));
    btnClose->setText(m.ParametersBtnReturn);
    m_context.ui.MessageBox(m.SetPrinterSuccessI, m.HintTitle, MsgIcon::Information);
}

void TfrmInkSet::PrintPattern(toolstep::AlignmentPattern pattern) {
    if (ExchangeInProgress(m_context)) return;
    QString portName;
    if (!CheckPrinterReady(m_context, portName)) return;
    const TGlobalString& m = m_context.messages;
    if (m_context.ui.MessageBox(m.Adjust, m.HintTitle, MsgIcon::Question, MsgButtons::OkCancel) != MsgResult::Ok)
        return;
    if (!toolstep::PrintAlignmentPattern(m_context, Mechanism(), m_iAdjustType, pattern).has_value())
        m_context.ui.MessageBox(m.SetPrinterFail, m.HintTitle, MsgIcon::Warning);
}

void TfrmInkSet::btnPrnClick() {
    PrintPattern(toolstep::AlignmentPattern::Check);
}

void TfrmInkSet::btnResultClick() {
    PrintPattern(toolstep::AlignmentPattern::Result);
}

void TfrmInkSet::btnCloseClick() {
    // Stays open while an exchange runs, because the read works on this dialog's members.
    if (ExchangeInProgress(m_context)) return;
    done(QDialog::Rejected);
}

void TfrmInkSet::reject() {
    btnCloseClick();
}

}  // namespace ps
