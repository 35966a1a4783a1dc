#include "dialogs/uInvoiceTypeSetGroup.h"

#include "base/TextFormat.h"
#include "comm/AppContext.h"
#include "comm/DriverChannel.h"
#include "comm/DriverCommand.h"
#include "comm/ExchangeScope.h"
#include "comm/SchemeExchange.h"
#include "dialogs/ListSelection.h"
#include "platform/PortKind.h"
#include "platform/Ui.h"
#include "protocol/CardGroupCommands.h"
#include "widgets/ElidedLabel.h"
#include "widgets/uWaiting.h"

#include <QEventLoop>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace ps {

namespace {

constexpr double kMillimetresPerInch = 25.4;
// A double, so that dividing an int by it keeps the fraction: -19 / 60.0 * 25.4 gives -8.04 mm,
// where integer division would give 0.
constexpr double kSixtiethsPerInch = 60.0;

// Places in the designed client area.
constexpr int kTopPanelHeight = 157;
constexpr int kItemPanelTop = 8;
constexpr int kItem1Left = 3;
constexpr int kItem2Left = 174;
constexpr int kItem3Left = 345;
constexpr int kItem4Left = 519;
constexpr int kNoteTop = 160;
constexpr int kNoteHeight = 78;
// The vertical places fill the designed height exactly: the note box ends at 160 + 78 = 238, the
// button panel starts 3 below it and ends at 241 + 41 = 282.
constexpr int kBottomPanelTop = 241;
constexpr int kBottomPanelHeight = 41;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

// Only a reply the printer delivered counts: a failed exchange delivers none. A reply without a
// frame head leaves the length as asked over an untouched buffer; the decoders refuse it.
QByteArray DeliveredReply(bool exchanged, const QByteArray& reply, std::int32_t length) {
    // A length of zero or less counts as no reply. The length is also capped at the buffer's size,
    // because QByteArray::first must not be asked for more bytes than there are.
    if (!exchanged || length <= 0) return {};
    return reply.first(std::min<qsizetype>(length, reply.size()));
}

// Marks a row; a row the list does not have leaves the list without a selection.
void MarkRow(QListWidget* list, int row) {
    if (row >= 0 && row < list->count()) {
        list->setCurrentRow(row);
        list->scrollToItem(list->item(row));
    } else {
        // The current item and the selection are separate states in Qt, so both are cleared;
        // otherwise an earlier choice could stay marked for a value the list cannot show.
        list->setCurrentItem(nullptr);
        list->clearSelection();
    }
}

// The panels differ only in name and left edge. The parent owns the panel, so nobody deletes it by
// hand.
QFrame* ItemPanel(const QString& name, int left, QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setGeometry(left, kItemPanelTop, TfrmInvoiceType_SetGruop::kItemPanelWidth,
                       TfrmInvoiceType_SetGruop::kItemPanelHeight);
    return panel;
}

// A name longer than its label ends in "..." and shows whole as the label's tooltip.
void SetName(QLabel* label, const QString& name) {
    SetElidedText(label, name, label->width());
}

QLabel* NameLabel(const QString& name, QWidget* panel) {
    auto* label = new QLabel(panel);
    label->setObjectName(name);
    // The width has to be fixed here, before FormCreate runs, because SetName shortens the text to
    // the label's width at that moment.
    label->setGeometry(8, 6, TfrmInvoiceType_SetGruop::kItemPanelWidth - 16, 17);
    return label;
}

QListWidget* ValueList(const QString& name, QWidget* panel) {
    auto* list = new QListWidget(panel);
    list->setObjectName(name);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The longest entry ("-19/60 Inch (-8.04mm)") fills the panel's width; a sideways scroll
    // bar would hide the entries it scrolls over.
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Starts below the name label and ends at 26 + 112 = 138, inside the panel height of 143.
    list->setGeometry(4, 26, TfrmInvoiceType_SetGruop::kItemPanelWidth - 8, 112);
    return list;
}

QPushButton* Button(const QString& name, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setAutoDefault(false);  // Enter in the length field must not set or measure
    return button;
}

}  // namespace

TfrmInvoiceType_SetGruop::TfrmInvoiceType_SetGruop(AppContext& context, QWidget* parent)
    : ToolDialog({kDesignClientWidth, kDesignClientHeight}, parent, kFixedFlags), m_context(context) {
    // The controls have to exist before FormCreate writes their texts. The list entries come
    // later, in FormShow.
    BuildControls();
    FormCreate();
}

// Creates each widget under a parent, which destroys it along with the dialog. The item panels sit
// in pnl1, so their coordinates are relative to it.
void TfrmInvoiceType_SetGruop::BuildControls() {
    setObjectName(QStringLiteral("frmInvoiceType_SetGruop"));

    pnl1 = new QWidget(this);
    pnl1->setObjectName(QStringLiteral("pnl1"));

    pnlItem1 = ItemPanel(QStringLiteral("pnlItem1"), kItem1Left, pnl1);
    lblName1 = NameLabel(QStringLiteral("lblName1"), pnlItem1);
    lst1 = ValueList(QStringLiteral("lst1"), pnlItem1);

    pnlItem2 = ItemPanel(QStringLiteral("pnlItem2"), kItem2Left, pnl1);
    lblName2 = NameLabel(QStringLiteral("lblName2"), pnlItem2);
    medt1 = new QLineEdit(pnlItem2);
    medt1->setObjectName(QStringLiteral("medt1"));
    medt1->setGeometry(8, 26, 90, 22);
    // Sends the field's key presses through eventFilter first, where medt1KeyPress can drop them.
    medt1->installEventFilter(this);
    lbl1 = new QLabel(QStringLiteral(" mm"), pnlItem2);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setGeometry(100, 28, 40, 17);
    btnDetect = Button(QStringLiteral("btnDetect"), pnlItem2);
    btnDetect->setGeometry(8, 56, 90, kButtonHeight);

    pnlItem3 = ItemPanel(QStringLiteral("pnlItem3"), kItem3Left, pnl1);
    lblName3 = NameLabel(QStringLiteral("lblName3"), pnlItem3);
    lst3 = ValueList(QStringLiteral("lst3"), pnlItem3);

    pnlItem4 = ItemPanel(QStringLiteral("pnlItem4"), kItem4Left, pnl1);
    lblName4 = NameLabel(QStringLiteral("lblName4"), pnlItem4);
    lst4 = ValueList(QStringLiteral("lst4"), pnlItem4);

    grp1 = new QGroupBox(this);
    grp1->setObjectName(QStringLiteral("grp1"));
    lblInfo = new QLabel(grp1);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    btnSet = Button(QStringLiteral("btnSet"), pnlBottom);
    btnCancel = Button(QStringLiteral("btnCancel"), pnlBottom);
    btnRead = Button(QStringLiteral("btnRead"), pnlBottom);
    // The user never sees this button, so it gets no caption; FormShow calls its handler directly.
    btnRead->hide();

    connect(btnSet, &QPushButton::clicked, this, &TfrmInvoiceType_SetGruop::btnSetClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmInvoiceType_SetGruop::btnCancelClick);
    connect(btnRead, &QPushButton::clicked, this, &TfrmInvoiceType_SetGruop::btnReadClick);
    connect(btnDetect, &QPushButton::clicked, this, &TfrmInvoiceType_SetGruop::btnDetectClick);
    // pnl1, the note box and the button panel get their first geometry here; until now they only
    // have names and children.
    PlaceControls();
}

// The parts that span the form follow its width; the item panels keep their places.
void TfrmInvoiceType_SetGruop::PlaceControls() {
    const int w = width();
    pnl1->setGeometry(0, 0, w, kTopPanelHeight);
    grp1->setGeometry(8, kNoteTop, w - 16, kNoteHeight);
    // Uses the width grp1 was given on the line before, so the two lines must keep their order.
    lblInfo->setGeometry(10, 20, grp1->width() - 20, kNoteHeight - 26);
    pnlBottom->setGeometry(0, kBottomPanelTop, w, kBottomPanelHeight);
    const int buttonTop = (kBottomPanelHeight - kButtonHeight) / 2;
    // The two buttons stand 10 pixels either side of the middle: at a width of 704, btnSet starts
    // at 267 and btnCancel at 362, both 8 below the panel's top.
    btnSet->setGeometry(w / 2 - kButtonWidth - 10, buttonTop, kButtonWidth, kButtonHeight);
    btnCancel->setGeometry(w / 2 + 10, buttonTop, kButtonWidth, kButtonHeight);
    btnRead->setGeometry(8, buttonTop, kButtonWidth, kButtonHeight);
}

void TfrmInvoiceType_SetGruop::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    PlaceControls();
}

// For a card the width is 710 - 170 - 6 = 534 and the three panels start at 3, 178 and 353, ending
// at 523. For a passbook it is 704 and the four panels start at 3, 174, 349 and 524, ending at
// 694.
void TfrmInvoiceType_SetGruop::LayoutForChoice(std::int32_t s) {
    const auto rightEdge = [](const QWidget* panel) { return panel->x() + panel->width(); };
    if (s == kChoiceCard) {
        setFixedWidth(kPassbookFormWidth - pnlItem2->width() - kFrameWidth);
        pnlItem2->hide();
        // pnlItem3 must move before pnlItem4, whose place is worked out from pnlItem3's new right
        // edge.
        pnlItem3->move(rightEdge(pnlItem1) + kItemPanelGap, pnlItem3->y());
        pnlItem4->move(rightEdge(pnlItem3) + kItemPanelGap, pnlItem4->y());
    } else if (s == kChoicePassbook) {
        setFixedWidth(kPassbookFormWidth - kFrameWidth);
        pnlItem2->show();
        pnlItem3->move(rightEdge(pnlItem2) + kItemPanelGap, pnlItem3->y());
        pnlItem4->move(rightEdge(pnlItem3) + kItemPanelGap, pnlItem4->y());
    }
    PlaceControls();  // a hidden form gets its resize event only when it shows
}

// Sets the texts that stay the same for the dialog's lifetime. SetName relies on the label widths
// given in BuildControls.
void TfrmInvoiceType_SetGruop::FormCreate() {
    const TGlobalString& m = m_context.messages;
    SetName(lblName1, m.Group64_Name1);
    SetName(lblName2, m.Group64_Name2);
    SetName(lblName3, m.Group64_Name3);
    SetName(lblName4, m.Group64_Name4);
    btnDetect->setText(m.Group64_btnDetect);
    lblInfo->setText(m.Group64_Info);
    grp1->setTitle(m.ParametersNoteTitle);
    btnSet->setText(m.ParametersBtnSet);
    btnCancel->setText(m.ParametersBtnCancel);
}

// A spontaneous show event comes from the window system, for example when a minimised window is
// restored; the dialog then keeps the place the user gave it.
void TfrmInvoiceType_SetGruop::showEvent(QShowEvent* event) {
    // Centred for the width the choice gave it, before the frame's FormShow.
    if (!event->spontaneous()) adjustPosition(parentWidget());
    ToolDialog::showEvent(event);
}

// Runs on every show, so the lists are emptied first to avoid double entries. The entries must be
// in place before btnReadClick, because MarkRow can only mark rows that exist.
void TfrmInvoiceType_SetGruop::FormShow() {
    const TGlobalString& m = m_context.messages;
    lst1->clear();
    lst3->clear();
    lst4->clear();
    // Row 0 holds the lowest value, so row and value differ by kTopOfFormFirst: with -19 as the
    // first value, 0 stands in row 19. btnReadClick and btnSetClick convert with the same offset.
    for (int i = cardgroup::kTopOfFormFirst; i <= cardgroup::kTopOfFormLast; ++i)
        lst1->addItem(FormatText(u"%d/60 %s (%fmm)", {i, m.Inch, i / kSixtiethsPerInch * kMillimetresPerInch}));
    // Here the row is the value itself in tenths of an inch; row 3 reads 3 / 10.0 * 25.4 = 7.62
    // mm.
    for (int i = 0; i <= cardgroup::kLeftMarginLast; ++i)
        lst3->addItem(FormatText(u"%d/10 %s (%fmm)", {i, m.Inch, i / 10.0 * kMillimetresPerInch}));
    // The automatic mode takes row 0, so row n stands for n layers and the row can serve directly
    // as the copy mode entry.
    lst4->addItem(m.Auto);
    for (int i = 1; i <= cardgroup::kLayersLast; ++i) lst4->addItem(FormatText(u"%d%s", {i, m.Layer}));
    btnReadClick();
}

// A port whose name is not a USB port's is reached through the driver data channel. An offline
// printer is reported as the USB route reports it.
std::optional<bool> TfrmInvoiceType_SetGruop::OnDriverChannel() {
    // The result has three states: true for the driver channel, false for USB, and nullopt for an
    // offline printer. Callers must test for nullopt before they use the value, and need not
    // report it again.
    QString portName;
    bool online = false;
    GetPrinterPort(m_context, m_context.printerName, portName, online);
    if (!online) {
        m_context.ui.MessageBox(m_context.messages.PrinterNotFound, m_context.messages.HintTitle, MsgIcon::Error);
        return std::nullopt;
    }
    return !IsUsbPortName(portName);
}

bool TfrmInvoiceType_SetGruop::SendToPrinter(const QByteArray& command) {
    const std::optional<bool> driverChannel = OnDriverChannel();
    if (!driverChannel) return false;
    const ExchangeScope scope(m_context);
    return (*driverChannel ? SendDriverCommand(m_context, command) : WritePrinter(m_context, command)).has_value();
}

QByteArray TfrmInvoiceType_SetGruop::AskPrinter(const QByteArray& request) {
    const std::optional<bool> driverChannel = OnDriverChannel();
    if (!driverChannel) return {};
    if (*driverChannel) {
        // That route takes the reply as starting at its first byte.
        return RequestThroughDriver(m_context, request, kReplyBufferSize - 1).value_or(QByteArray());
    }
    QByteArray reply(kReplyBufferSize, '\0');
    std::int32_t replyLength = kReplyBufferSize - 1;
    bool exchanged = false;
    {
        const ExchangeScope scope(m_context);
        exchanged = WriteAndReadPrinter(m_context, request, reply, replyLength, true).has_value();
    }
    return DeliveredReply(exchanged, reply, replyLength);
}

// Each setting is taken over only if the reply gave it; otherwise its control stays as it was.
void TfrmInvoiceType_SetGruop::btnReadClick() {
    // isHidden tells whether the panel itself was hidden by LayoutForChoice. isVisible would also
    // be false whenever the dialog is not on screen.
    const bool withPageLength = !pnlItem2->isHidden();
    const QByteArray reply = AskPrinter(cardgroup::ReadRequest(withPageLength));
    const cardgroup::Values read = cardgroup::DecodeReply(reply, withPageLength);
    // Turns the value into its row: 0 - (-19) = 19. A value outside the list's range gives a row
    // that does not exist, and MarkRow then leaves the list without a selection.
    if (read.topOfForm) MarkRow(lst1, *read.topOfForm - cardgroup::kTopOfFormFirst);
    if (read.leftMargin) MarkRow(lst3, *read.leftMargin);
    if (read.copyModeEntry) MarkRow(lst4, *read.copyModeEntry);
    if (read.pageLength) medt1->setText(cardgroup::MillimetresText(*read.pageLength));
}

void TfrmInvoiceType_SetGruop::btnSetClick() {
    // Input that reaches the dialog during an exchange starts no second one.
    if (ExchangeInProgress(m_context)) return;
    cardgroup::Values chosen;
    // The reverse of the step in btnReadClick: row 19 becomes 19 + (-19) = 0. A list without a
    // selection leaves its setting unset in the command's values.
    if (const int row = SelectedRow(lst1); row >= 0) chosen.topOfForm = row + cardgroup::kTopOfFormFirst;
    if (!pnlItem2->isHidden()) {
        const cardgroup::PageLengthEntry length = cardgroup::PageLengthFromText(medt1->text());
        // An invalid length stops here, before anything is sent, and the focus goes back to the
        // field for correction.
        if (!length.valid) {
            m_context.ui.MessageBox(m_context.messages.PaperLengthInvalid, m_context.messages.ErrorTitle,
                                    MsgIcon::Warning);
            medt1->setFocus();
            return;
        }
        chosen.pageLength = length.sixtieths;
    }
    if (const int row = SelectedRow(lst3); row >= 0) chosen.leftMargin = row;
    if (const int row = SelectedRow(lst4); row >= 0) chosen.copyModeEntry = row;
    if (!SendToPrinter(cardgroup::SetCommand(chosen))) {
        // An offline printer has been reported already; a printer that did not take the write is
        // reported here. Either way the dialog stays open with the choices, so the user can try
        // again.
        QString portName;
        // SendToPrinter only returns false, so the port is asked once more to tell an offline
        // printer from a failed write.
        bool online = false;
        if (GetPrinterPort(m_context, m_context.printerName, portName, online) && online)
            m_context.ui.MessageBox(m_context.messages.SetPrinterFail, m_context.messages.HintTitle, MsgIcon::Error);
        return;
    }
    accept();
}

// The measurement takes two exchanges: one starts it, and after the wait another fetches the
// length. The scope is not held between them.
void TfrmInvoiceType_SetGruop::btnDetectClick() {
    if (ExchangeInProgress(m_context)) return;
    btnDetect->setToolTip(QString());
    if (m_context.ui.MessageBox(m_context.messages.PutTheCard, m_context.messages.HintTitle, MsgIcon::Information,
                                MsgButtons::OkCancel) != MsgResult::Ok)
        return;
    // Emptied only after the user has confirmed, so cancelling keeps the length. If a later step
    // fails, the field stays empty instead of showing an old length as the measured one.
    medt1->clear();
    if (!SendToPrinter(cardgroup::MeasureCommand())) return;

    WaitForMeasurement();

    const QByteArray reply = AskPrinter(cardgroup::MeasuredLengthRequest());
    const std::optional<std::uint16_t> w = cardgroup::DecodeMeasuredLength(reply);
    if (!w) return;
    // The tooltip shows the raw number in hexadecimal, so 288 appears as 120, while the field
    // shows the same number converted to millimetres.
    btnDetect->setToolTip(FormatText(u"%x", {unsigned{*w}}));
    medt1->setText(cardgroup::MillimetresText(*w));
}

// Blocks the caller in a local event loop while the window keeps painting and its timer runs. The
// application-modal window keeps the user from pressing this dialog's buttons meanwhile.
void TfrmInvoiceType_SetGruop::WaitForMeasurement() {
    waitDlg1 = new TfrmWaiting(m_context.messages, m_context.printerName, this);
    waitDlg1->setWindowModality(Qt::ApplicationModal);
    waitDlg1->tmrClose->setInterval(kMeasureWaitMs);  // showing it starts the timer
    QEventLoop wait;
    m_measurementWait = &wait;
    // The filter and m_measurementWait must both be set before show(), so that no hide event of
    // the window is missed.
    waitDlg1->installEventFilter(this);
    waitDlg1->show();
    // If the window has already closed again, its hide event is past and nothing would end the
    // loop, so the loop is entered only while the window is visible.
    if (waitDlg1->isVisible()) wait.exec();
    // Cleared before the window is deleted, so a hide event during its destruction cannot reach
    // the finished loop; the loop is a local object and ends with this method.
    m_measurementWait = nullptr;
    delete waitDlg1;
    waitDlg1 = nullptr;
}

void TfrmInvoiceType_SetGruop::btnCancelClick() {
    if (ExchangeInProgress(m_context)) return;
    // Calls the base class by name, because this class's own reject() leads back here and would
    // recurse without end.
    QDialog::reject();
}

void TfrmInvoiceType_SetGruop::reject() {
    btnCancelClick();
}

bool TfrmInvoiceType_SetGruop::medt1KeyPress(const QKeyEvent& event) const {
    switch (event.key()) {
        // Editing and the dialog's own keys; none of them types a character into the field.
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape: return false;
        default: break;
    }
    // Pasting would bring in characters the filter never saw.
    if (event.matches(QKeySequence::Paste)) return true;
    const QString text = event.text();
    if (text.isEmpty() || !text.at(0).isPrint()) return false;  // cursor keys, shortcuts
    const QChar c = text.at(0);
    const bool allowed =
        text.size() == 1 && (c == QLatin1Char('.') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')));
    return !allowed;
}

// Only a refused key is swallowed by returning true; the hide event merely ends the wait loop and
// then takes its normal course.
bool TfrmInvoiceType_SetGruop::eventFilter(QObject* watched, QEvent* event) {
    if (watched == medt1 && event->type() == QEvent::KeyPress)
        return medt1KeyPress(static_cast<const QKeyEvent&>(*event));
    // The measurement wait ends when the please-wait window closes (not when it is minimised).
    if (watched == waitDlg1 && event->type() == QEvent::Hide && !event->spontaneous() && m_measurementWait)
        m_measurementWait->quit();
    return QDialog::eventFilter(watched, event);
}

}  // namespace ps
