/*
 * Builds the dialog's widgets by hand, then fills them from the current menu item, the message
 * table and the feed precision rules for the mechanism. The list m_SubItemValue ties the parts
 * together: a read fills it with one value per distance, the distance box picks which entry the
 * slider shows, and a successful Set stores the slider's position back into it. Opening the dialog
 * starts a read, and Default merely moves the slider. The handlers that talk to the printer, and
 * closing, return at once while an exchange is in progress.
 */
#include "tools/uFeedPrecision.h"

#include "comm/AppContext.h"
#include "comm/ExchangeScope.h"
#include "comm/RepaintPump.h"
#include "comm/ToolSteps.h"
#include "menu/Scheme.h"
#include "platform/Ui.h"
#include "protocol/FeedPrecisionCommands.h"
#include "widgets/PrinterCheckBoxes.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <optional>

namespace ps {

namespace {

constexpr int kMargin = 12;
constexpr int kButtonTop = 236;
constexpr int kButtonWidth = 70;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 6;

// The scale under the slider: the label's numbers, each drawn centred under its tick mark, so
// that they line up with the slider whatever the style and font.
class SliderScale final : public QLabel {
public:
    SliderScale(QSlider* slider, QWidget* parent) : QLabel(parent), m_slider(slider) {}

protected:
    // Draws in place of QLabel's own painting, which is not called; the label's text serves as the
    // list of numbers, split at spaces.
    void paintEvent(QPaintEvent*) override {
        const QStringList numbers = text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const int minimum = m_slider->minimum();
        const int maximum = m_slider->maximum();
        // With a single number the spacing below would divide by zero, and an empty range has no
        // ticks to stand under.
        if (numbers.size() < 2 || maximum <= minimum) return;
        QStyleOptionSlider option;
        option.initFrom(m_slider);
        option.orientation = Qt::Horizontal;
        // The handle's centre travels the slider's width less one handle length, so ticks are
        // placed over that span and shifted by half a handle.
        const int handle = m_slider->style()->pixelMetric(QStyle::PM_SliderLength, &option, m_slider);
        const int span = m_slider->width() - handle;
        QPainter painter(this);
        // Eight pixels more than an even share, so that a wide number is not cut off at its cell's
        // edge.
        const int cellWidth = width() / static_cast<int>(numbers.size()) + 8;
        for (qsizetype i = 0; i < numbers.size(); ++i) {
            // Spreads the numbers evenly from minimum to maximum. For a range of 0 to 10 and six
            // numbers, the third (i = 2) stands for 0 + 2 * 10 / 5 = 4.
            const int value = minimum + static_cast<int>(i * (maximum - minimum) / (numbers.size() - 1));
            // x() of both widgets is relative to the parent they share, so the difference turns a
            // slider coordinate into one of this label.
            const int centre =
                m_slider->x() - x() + handle / 2 + QStyle::sliderPositionFromValue(minimum, maximum, value, span);
            painter.drawText(QRect(centre - cellWidth / 2, 0, cellWidth, height()), Qt::AlignHCenter | Qt::AlignTop,
                             numbers[i]);
        }
    }

private:
    // Not owned: the dialog is parent to both. The slider must be a sibling of this label, since
    // paintEvent compares their positions.
    QSlider* m_slider;
};

}  // namespace

// FormCreate writes into the widgets, so BuildControls has to run first. The printer is not asked
// for anything until FormShow.
TFormFeedPrecision::TFormFeedPrecision(AppContext& context, QWidget* parent)
    : ToolDialog({kDesignClientWidth, kDesignClientHeight}, parent, kFixedOnTopFlags), m_context(context) {
    BuildControls();
    FormCreate();
}

void TFormFeedPrecision::BuildControls() {
    setObjectName(QStringLiteral("FormFeedPrecision"));
    const int innerWidth = kDesignClientWidth - 2 * kMargin;

    lbl1 = new QLabel(this);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setGeometry(kMargin, 10, innerWidth, 18);

    lblFeedDistance = new QLabel(this);
    lblFeedDistance->setObjectName(QStringLiteral("lblFeedDistance"));
    lblFeedDistance->setGeometry(kMargin, 36, 200, 22);
    cbbDistance = new QComboBox(this);
    cbbDistance->setObjectName(QStringLiteral("cbbDistance"));
    cbbDistance->setGeometry(220, 36, 70, 22);
    // activated comes from the user's choice, not from setCurrentIndex or addItem, so filling the
    // box in FormCreate does not call cbbDistanceChange while m_SubItemValue is still empty.
    connect(cbbDistance, &QComboBox::activated, this, [this] { cbbDistanceChange(); });

    trckbrAdjust = new QSlider(Qt::Horizontal, this);
    trckbrAdjust->setObjectName(QStringLiteral("trckbrAdjust"));
    trckbrAdjust->setGeometry(kMargin, 66, innerWidth, 28);
    trckbrAdjust->setPageStep(1);
    trckbrAdjust->setSingleStep(1);
    trckbrAdjust->setTickPosition(QSlider::TicksBelow);
    trckbrAdjust->setTickInterval(1);

    // Made after the slider because it takes its pointer; the text it draws arrives in FormCreate.
    lblAdjust = new SliderScale(trckbrAdjust, this);
    lblAdjust->setObjectName(QStringLiteral("lblAdjust"));
    lblAdjust->setGeometry(kMargin, 96, innerWidth, 16);

    grp1 = new QGroupBox(this);
    grp1->setObjectName(QStringLiteral("grp1"));
    grp1->setGeometry(8, 120, kDesignClientWidth - 16, 106);
    lblInfo = new QLabel(grp1);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setGeometry(8, 20, grp1->width() - 16, grp1->height() - 26);
    lblInfo->setWordWrap(true);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Start of a row that ends 8 pixels from the right edge: 394 - 5 * 70 - 4 * 6 - 8 = 12.
    int left = kDesignClientWidth - 5 * kButtonWidth - 4 * kButtonGap - 8;
    // Holds left by reference and moves it on by 76 per call, so the order of the calls is the
    // order on screen: 12, 88, 164 and so on. autoDefault is off so that Enter does not press a
    // button.
    const auto makeButton = [this, &left](const char* name, void (TFormFeedPrecision::*handler)()) {
        auto* button = new QPushButton(this);
        button->setObjectName(QLatin1String(name));
        button->setGeometry(left, kButtonTop, kButtonWidth, kButtonHeight);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, handler);
        left += kButtonWidth + kButtonGap;
        return button;
    };
    btnRead = makeButton("btnRead", &TFormFeedPrecision::btnReadClick);
    btnPrn = makeButton("btnPrn", &TFormFeedPrecision::btnPrnClick);
    btnSet = makeButton("btnSet", &TFormFeedPrecision::btnSetClick);
    btnDefault = makeButton("btnDefault", &TFormFeedPrecision::btnDefaultClick);
    btnClose = makeButton("btnClose", &TFormFeedPrecision::btnCloseClick);
}

bool TFormFeedPrecision::IsA120() const {
    return m_context.menu && feedprecision::IsA120(m_context.menu->GlobalInfos().SettingCommand);
}

// An empty box reports index -1, which becomes distance 0. The index can stand for the distance
// because FormCreate adds the entries in order from 0.
int TFormFeedPrecision::SelectedDistance() const {
    return std::max(cbbDistance->currentIndex(), 0);
}

// Looks the item up afresh; without a menu the result is the ValueDefault of a newly constructed
// TSettingItem.
std::int32_t TFormFeedPrecision::DefaultValue() const {
    TSettingItem item;
    if (m_context.menu) m_context.menu->GetItem(m_context.currentPageId, m_context.currentItemIndex, item);
    return item.ValueDefault;
}

void TFormFeedPrecision::FormCreate() {
    TSettingItem item;
    if (m_context.menu) m_context.menu->GetItem(m_context.currentPageId, m_context.currentItemIndex, item);
    lblInfo->setText(item.Explain);
    setWindowTitle(item.Title);

    const TGlobalString& text = m_context.messages;
    lbl1->setText(text.ParametersTitle);
    grp1->setTitle(text.ParametersNoteTitle);
    btnPrn->setText(text.btnInkPrn);
    btnSet->setText(text.ParametersBtnSet);
    btnClose->setText(text.ParametersBtnReturn);
    btnDefault->setText(text.ParametersBtnDefault);
    btnRead->setText(text.ReadData);
    lblFeedDistance->setText(text.FeedDistance);

    const bool a120 = IsA120();
    // Cleared first so that calling FormCreate again does not append a second set of distances.
    cbbDistance->clear();
    for (int d = 0; d < feedprecision::DistanceCount(a120); ++d) cbbDistance->addItem(QString::number(d));
    // On other mechanisms the box is hidden but still filled, so SelectedDistance and the size of
    // m_SubItemValue work the same way for both.
    lblFeedDistance->setVisible(a120);
    cbbDistance->setVisible(a120);
    const feedprecision::SliderRange range = feedprecision::SliderRangeFor(a120);
    // Must come before setValue below, which clamps to the range in force at that moment.
    trckbrAdjust->setRange(range.minimum, range.maximum);
    lblAdjust->setText(feedprecision::ScaleText(a120));

    trckbrAdjust->setValue(item.ValueDefault);
    cbbDistance->setCurrentIndex(0);
    // Sized from the filled box, one entry per distance; the read loop takes its count from this
    // list.
    m_SubItemValue = QList<std::int32_t>(cbbDistance->count(), 0);
}

void TFormFeedPrecision::FormShow() {
    btnReadClick();
}

// Shows the stored value without asking the printer. A slider position that was not written with
// Set is lost when the distance changes.
void TFormFeedPrecision::cbbDistanceChange() {
    const int d = SelectedDistance();
    if (d < m_SubItemValue.size()) trckbrAdjust->setValue(m_SubItemValue[d]);
}

void TFormFeedPrecision::btnReadClick() {
    // Input that reaches the dialog during an exchange starts no second one.
    if (ExchangeInProgress(m_context)) return;
    QString portName;
    if (!CheckPrinterOnline(m_context, portName)) return;
    const bool read = ReadWithWaitingWindow(m_context, [this] { return ReadFeedValues(); });
    // Runs after a failed read as well: distances that answered show their value, the others the
    // value ReadFeedValues reset them to.
    cbbDistanceChange();  // the slider clamps what it cannot show
    if (!read) m_context.ui.MessageBox(m_context.messages.ReadTimeout, m_context.messages.ErrorTitle, MsgIcon::Error);
}

// Every distance is read; the read counts only when all of them answered.
bool TFormFeedPrecision::ReadFeedValues() {
    const bool a120 = IsA120();
    // Clears the previous readings first, so that a distance that fails to answer does not keep an
    // old value that looks current.
    m_SubItemValue.fill(a120 ? -1 : 0);
    bool all = true;
    // ReadDistance stands left of && so that it runs even after a failure. If the second of three
    // distances fails, the third is still read and stored, and the result stays false.
    for (int d = 0; d < m_SubItemValue.size(); ++d) all = ReadDistance(d) && all;
    return all;
}

// The distance must be a valid index of m_SubItemValue, which the loop in ReadFeedValues ensures.
// On failure the entry is left as it was.
bool TFormFeedPrecision::ReadDistance(int distance) {
    const std::optional<int> value = toolstep::ReadFeedPrecision(m_context, IsA120(), distance);
    if (!value) return false;
    m_SubItemValue[distance] = *value;
    return true;
}

// Passes the selected distance but not the slider's position, so a position not yet written with
// Set plays no part in the call.
void TFormFeedPrecision::btnPrnClick() {
    if (ExchangeInProgress(m_context)) return;
    const bool sent = toolstep::PrintFeedPattern(m_context, IsA120(), SelectedDistance()).has_value();
    const TGlobalString& text = m_context.messages;
    m_context.ui.MessageBox(sent ? text.FeedPrintSent : text.FeedPrintFailed, text.FeedNoticeTitle,
                            sent ? MsgIcon::Information : MsgIcon::Error);
}

void TFormFeedPrecision::btnSetClick() {
    if (ExchangeInProgress(m_context)) return;
    const int d = SelectedDistance();
    // Taken once, so that the value sent and the value remembered below agree even if the slider
    // moves in between.
    const int position = trckbrAdjust->value();
    const bool set = toolstep::SetFeedPrecision(m_context, IsA120(), d, position).has_value();
    // Switching distances back and forth shows what the printer now holds.
    if (set && d < m_SubItemValue.size()) m_SubItemValue[d] = position;
    const TGlobalString& text = m_context.messages;
    m_context.ui.MessageBox(set ? text.FeedSetSuccess : text.FeedSetFailed, text.FeedNoticeTitle,
                            set ? MsgIcon::Information : MsgIcon::Error);
}

// Moves the slider to the item's default; the printer keeps its value until Set is pressed.
void TFormFeedPrecision::btnDefaultClick() {
    trckbrAdjust->setValue(DefaultValue());
}

// Refuses to close during an exchange, whose read callback still works on this dialog's members.
void TFormFeedPrecision::btnCloseClick() {
    if (ExchangeInProgress(m_context)) return;
    done(QDialog::Rejected);
}

// Escape and the window's close button arrive here, so they meet the same check as the Close
// button. btnCloseClick ends with done() and not reject(), which would call back into this method
// without end.
void TFormFeedPrecision::reject() {
    btnCloseClick();
}

}  // namespace ps
