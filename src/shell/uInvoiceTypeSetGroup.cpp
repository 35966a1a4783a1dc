#include "shell/uInvoiceTypeSetGroup.h"

#include "base/TextFormat.h"
#include "comm/AppContext.h"
#include "comm/Command.h"
#include "comm/SchemeExchange.h"
#include "platform/Ui.h"
#include "shell/uWaiting.h"

#include <QEventLoop>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

#include <cmath>
#include <optional>

namespace ps {

namespace {

const QByteArray kFrameHead("\x1B\x1D\x1E", 3);
const QByteArray kFrameTail("\x1B\x1D\x1F", 3);

QByteArray Framed(const QByteArray& body) { return kFrameHead + body + kFrameTail; }

// Setting mode around the set commands, so that the printer keeps the new values.
const QByteArray kEnterCommand = Framed(QByteArray("\x05\x01", 2));
const QByteArray kSaveCommand = Framed(QByteArray("\x05\x02", 2));

// Set heads. The top of form uses class 04, the other settings class 00.
const QByteArray kSetTopOfForm("\x04\x13", 2);
const QByteArray kSetPageLength("\x00\x1A", 2);
const QByteArray kSetLeftMargin("\x00\x0B", 2);
const QByteArray kSetCopyMode("\x00\x10", 2);
// Starts the printer's page-length measurement; item 4E holds the result afterwards.
const QByteArray kMeasurePageLength("\x00\x1B\x00\x00", 4);

// Value reads: 05 03, the number of ids, the ids.
const QByteArray kReadValues("\x05\x03", 2);
constexpr char kIdTopOfForm = '\x4B';
constexpr char kIdLeftMargin = '\x0A';
constexpr char kIdCopyMode = '\x0F';
constexpr char kIdPageLength = '\x4D';
constexpr char kIdMeasuredPageLength = '\x4E';

// The reply repeats 05 03 and the entry count, then entries of id, length and value, with the
// fixed lengths 2, 1, 1 and 2. Offsets count from the frame head.
constexpr qsizetype kLeastReply = 12;
constexpr qsizetype kTopOfFormAt = 8;
constexpr qsizetype kLeftMarginAt = 12;
constexpr qsizetype kCopyModeAt = 15;
constexpr qsizetype kPageLengthAt = 18;
constexpr qsizetype kMeasuredAt = 8;

constexpr int kTopOfFormFirst = -19;  // sixtieths of an inch
constexpr int kTopOfFormLast = 70;
constexpr int kLeftMarginLast = 5;  // tenths of an inch
constexpr int kLayersLast = 7;
constexpr unsigned kCopyModeAutomatic = 7;  // on the wire; the list shows it first

constexpr double kMillimetresPerInch = 25.4;
constexpr double kSixtiethsPerInch = 60.0;
// The page length travels in the printer's signed 16-bit field.
constexpr double kLongestPageLength = 32767.0;

// Places in the designed client area.
constexpr int kTopPanelHeight = 157;
constexpr int kItemPanelTop = 8;
constexpr int kItem1Left = 3;
constexpr int kItem2Left = 174;
constexpr int kItem3Left = 345;
constexpr int kItem4Left = 519;
constexpr int kNoteTop = 160;
constexpr int kNoteHeight = 78;
constexpr int kBottomPanelTop = 241;
constexpr int kBottomPanelHeight = 41;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

unsigned ByteAt(QByteArrayView bytes, qsizetype i) { return static_cast<unsigned char>(bytes[i]); }

bool Holds(QByteArrayView bytes, qsizetype offset, qsizetype count) { return offset + count <= bytes.size(); }

// Only a reply the printer delivered counts. A failed exchange delivers none, and when the
// reply has no frame head the worker leaves the length as asked over an untouched buffer.
QByteArrayView DeliveredReply(bool exchanged, const QByteArray& reply, std::int32_t length) {
    if (!exchanged || length <= 0) return {};
    const QByteArrayView delivered(reply.constData(), std::min<qsizetype>(length, reply.size()));
    return delivered.startsWith(kFrameHead) ? delivered : QByteArrayView();
}

int SelectedRow(const QListWidget* list) {
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

// Marks a row; a row the list does not have leaves the list without a selection.
void MarkRow(QListWidget* list, int row) {
    if (row >= 0 && row < list->count()) {
        list->setCurrentRow(row);
        list->scrollToItem(list->item(row));
    } else {
        list->setCurrentItem(nullptr);
        list->clearSelection();
    }
}

// The copy-mode list shows automatic first, then 1 to 7 layers (0 to 6 on the wire).
unsigned CopyModeByte(int row) { return row == 0 ? kCopyModeAutomatic : static_cast<unsigned>(row - 1); }
int CopyModeRow(unsigned byte) { return byte == kCopyModeAutomatic ? 0 : static_cast<int>(byte) + 1; }

// Sixtieths of an inch as whole millimetres, "00.0".
QString MillimetresText(double sixtieths) {
    const double mm = std::nearbyint(sixtieths / kSixtiethsPerInch * kMillimetresPerInch);
    return (mm < 0 ? QStringLiteral("-") : QString()) + QStringLiteral("%1.0").arg(std::abs(mm), 2, 'f', 0, QLatin1Char('0'));
}

struct PageLengthEntry {
    bool valid = false;
    std::optional<std::uint16_t> sixtieths;  // none: 1 mm or less, which is not sent
};

// The typed page length in millimetres, as sixtieths of an inch rounded half to even. A length
// the printer's field cannot hold is refused rather than sent wrapped.
PageLengthEntry ReadPageLength(const QString& text) {
    bool isNumber = false;
    const double mm = text.toDouble(&isNumber);
    if (!isNumber || !std::isfinite(mm)) return {};
    if (std::abs(mm) <= 1.0) return {true, std::nullopt};
    const auto single = static_cast<float>(mm);
    const double sixtieths = std::nearbyint(static_cast<double>(single) / kMillimetresPerInch * kSixtiethsPerInch);
    if (!(sixtieths >= 0.0 && sixtieths <= kLongestPageLength)) return {};
    return {true, static_cast<std::uint16_t>(sixtieths)};
}

QByteArray LowHigh(std::uint16_t value) {
    QByteArray bytes;
    bytes.append(static_cast<char>(value & 0xFF));
    bytes.append(static_cast<char>(value >> 8));
    return bytes;
}

QFrame* ItemPanel(const QString& name, int left, QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setGeometry(left, kItemPanelTop, TfrmInvoiceType_SetGruop::kItemPanelWidth,
                       TfrmInvoiceType_SetGruop::kItemPanelHeight);
    return panel;
}

QLabel* NameLabel(const QString& name, QWidget* panel) {
    auto* label = new QLabel(panel);
    label->setObjectName(name);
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

// Keeps the user from starting a second exchange or closing the dialog while one runs: the
// wait for the printer keeps processing events.
class TfrmInvoiceType_SetGruop::ExchangeScope {
public:
    explicit ExchangeScope(TfrmInvoiceType_SetGruop& form)
        : m_form(form), m_wasExchanging(form.m_exchanging), m_focus(form.focusWidget()) {
        m_form.m_exchanging = true;
        m_form.pnl1->setEnabled(false);
        m_form.pnlBottom->setEnabled(false);
    }
    ~ExchangeScope() {
        m_form.m_exchanging = m_wasExchanging;
        if (m_wasExchanging) return;
        m_form.pnl1->setEnabled(true);
        m_form.pnlBottom->setEnabled(true);
        if (m_focus) m_focus->setFocus();
    }
    ExchangeScope(const ExchangeScope&) = delete;
    ExchangeScope& operator=(const ExchangeScope&) = delete;

private:
    TfrmInvoiceType_SetGruop& m_form;
    bool m_wasExchanging;
    QPointer<QWidget> m_focus;
};

TfrmInvoiceType_SetGruop::TfrmInvoiceType_SetGruop(AppContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_context(context) {
    BuildControls();
    FormCreate();
}

void TfrmInvoiceType_SetGruop::BuildControls() {
    setObjectName(QStringLiteral("frmInvoiceType_SetGruop"));
    setFixedSize(kDesignClientWidth, kDesignClientHeight);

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
    btnRead->hide();

    connect(btnSet, &QPushButton::clicked, this, &TfrmInvoiceType_SetGruop::btnSetClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmInvoiceType_SetGruop::btnCancelClick);
    connect(btnRead, &QPushButton::clicked, this, &TfrmInvoiceType_SetGruop::btnReadClick);
    connect(btnDetect, &QPushButton::clicked, this, &TfrmInvoiceType_SetGruop::btnDetectClick);
    PlaceControls();
}

// The parts that span the form follow its width; the item panels keep their places.
void TfrmInvoiceType_SetGruop::PlaceControls() {
    const int w = width();
    pnl1->setGeometry(0, 0, w, kTopPanelHeight);
    grp1->setGeometry(8, kNoteTop, w - 16, kNoteHeight);
    lblInfo->setGeometry(10, 20, grp1->width() - 20, kNoteHeight - 26);
    pnlBottom->setGeometry(0, kBottomPanelTop, w, kBottomPanelHeight);
    const int buttonTop = (kBottomPanelHeight - kButtonHeight) / 2;
    btnSet->setGeometry(w / 2 - kButtonWidth - 10, buttonTop, kButtonWidth, kButtonHeight);
    btnCancel->setGeometry(w / 2 + 10, buttonTop, kButtonWidth, kButtonHeight);
    btnRead->setGeometry(8, buttonTop, kButtonWidth, kButtonHeight);
}

void TfrmInvoiceType_SetGruop::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    PlaceControls();
}

void TfrmInvoiceType_SetGruop::LayoutForChoice(std::int32_t s) {
    const auto rightEdge = [](const QWidget* panel) { return panel->x() + panel->width(); };
    if (s == kChoiceCard) {
        setFixedWidth(kPassbookFormWidth - pnlItem2->width() - kFrameWidth);
        pnlItem2->hide();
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

void TfrmInvoiceType_SetGruop::FormCreate() {
    const TGlobalString& m = m_context.messages;
    lblName1->setText(m.Group64_Name1);
    lblName2->setText(m.Group64_Name2);
    lblName3->setText(m.Group64_Name3);
    lblName4->setText(m.Group64_Name4);
    btnDetect->setText(m.Group64_btnDetect);
    lblInfo->setText(m.Group64_Info);
    grp1->setTitle(m.ParametersNoteTitle);
    btnSet->setText(m.ParametersBtnSet);
    btnCancel->setText(m.ParametersBtnCancel);
}

void TfrmInvoiceType_SetGruop::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TfrmInvoiceType_SetGruop::FormShow() {
    const TGlobalString& m = m_context.messages;
    lst1->clear();
    lst3->clear();
    lst4->clear();
    for (int i = kTopOfFormFirst; i <= kTopOfFormLast; ++i)
        lst1->addItem(FormatText(u"%d/60 %s (%fmm)", {i, m.Inch, i / kSixtiethsPerInch * kMillimetresPerInch}));
    for (int i = 0; i <= kLeftMarginLast; ++i)
        lst3->addItem(FormatText(u"%d/10 %s (%fmm)", {i, m.Inch, i / 10.0 * kMillimetresPerInch}));
    lst4->addItem(m.Auto);
    for (int i = 1; i <= kLayersLast; ++i) lst4->addItem(FormatText(u"%d%s", {i, m.Layer}));
    btnReadClick();
}

QByteArray TfrmInvoiceType_SetGruop::AskPrinter(const QByteArray& requestBody) {
    QByteArray reply(kReplyBufferSize, '\0');
    std::int32_t replyLength = kReplyBufferSize - 1;
    bool exchanged = false;
    {
        const ExchangeScope scope(*this);
        exchanged = WriteAndReadPrinter(m_context, Framed(requestBody), reply, replyLength, true);
    }
    return DeliveredReply(exchanged, reply, replyLength).toByteArray();
}

void TfrmInvoiceType_SetGruop::btnReadClick() {
    const bool withPageLength = !pnlItem2->isHidden();
    QByteArray request = kReadValues;
    request.append(static_cast<char>(withPageLength ? 4 : 3));
    request.append(kIdTopOfForm);
    request.append(kIdLeftMargin);
    request.append(kIdCopyMode);
    if (withPageLength) request.append(kIdPageLength);

    const QByteArray r = AskPrinter(request);
    if (r.size() < kLeastReply) return;

    if (Holds(r, kTopOfFormAt, 2)) {
        // Sign and magnitude: bit 15 marks a top of form above the designed position.
        const std::int32_t t = *DecodeValue(r.sliced(kTopOfFormAt, 2), 2);
        MarkRow(lst1, t - kTopOfFormFirst);
    }
    if (Holds(r, kLeftMarginAt, 1)) MarkRow(lst3, static_cast<int>(ByteAt(r, kLeftMarginAt)));
    if (Holds(r, kCopyModeAt, 1)) MarkRow(lst4, CopyModeRow(ByteAt(r, kCopyModeAt)));
    if (withPageLength && Holds(r, kPageLengthAt, 2)) {
        const auto p = static_cast<std::int16_t>(ByteAt(r, kPageLengthAt) | (ByteAt(r, kPageLengthAt + 1) << 8));
        medt1->setText(MillimetresText(p));
    }
}

void TfrmInvoiceType_SetGruop::btnSetClick() {
    QByteArray command = kEnterCommand;
    if (const int row = SelectedRow(lst1); row >= 0)
        command += Framed(kSetTopOfForm + EncodeValue(row + kTopOfFormFirst, 2));
    if (!pnlItem2->isHidden()) {
        const PageLengthEntry length = ReadPageLength(medt1->text());
        if (!length.valid) {
            m_context.ui.MessageBox(m_context.messages.PaperLengthInvalid, m_context.messages.ErrorTitle,
                                    MsgIcon::Warning);
            medt1->setFocus();
            return;
        }
        if (length.sixtieths) command += Framed(kSetPageLength + LowHigh(*length.sixtieths));
    }
    if (const int row = SelectedRow(lst3); row >= 0)
        command += Framed(kSetLeftMargin + QByteArray(1, static_cast<char>(row)));
    if (const int row = SelectedRow(lst4); row >= 0)
        command += Framed(kSetCopyMode + QByteArray(1, static_cast<char>(CopyModeByte(row))));
    command += kSaveCommand;
    {
        const ExchangeScope scope(*this);
        WritePrinter(m_context, command);  // a failed write is not reported; the dialog closes anyway
    }
    accept();
}

void TfrmInvoiceType_SetGruop::btnDetectClick() {
    btnDetect->setToolTip(QString());
    if (m_context.ui.MessageBox(m_context.messages.PutTheCard, m_context.messages.HintTitle, MsgIcon::Information,
                                MsgButtons::OkCancel) != MsgResult::Ok)
        return;
    medt1->clear();
    bool written = false;
    {
        const ExchangeScope scope(*this);
        written = WritePrinter(m_context, Framed(kMeasurePageLength));
    }
    if (!written) return;

    WaitForMeasurement();

    QByteArray request = kReadValues;
    request.append('\x01');
    request.append(kIdMeasuredPageLength);
    const QByteArray r = AskPrinter(request);
    if (r.size() < kLeastReply || !Holds(r, kMeasuredAt, 2)) return;
    const unsigned w = ByteAt(r, kMeasuredAt) + 256 * ByteAt(r, kMeasuredAt + 1);
    btnDetect->setToolTip(FormatText(u"%x", {w}));
    medt1->setText(MillimetresText(w));
}

void TfrmInvoiceType_SetGruop::WaitForMeasurement() {
    waitDlg1 = new TfrmWaiting(m_context.messages, m_context.printerName, this);
    waitDlg1->setWindowModality(Qt::ApplicationModal);
    waitDlg1->tmrClose->setInterval(kMeasureWaitMs);  // showing it starts the timer
    QEventLoop wait;
    m_measurementWait = &wait;
    waitDlg1->installEventFilter(this);
    waitDlg1->show();
    if (waitDlg1->isVisible()) wait.exec();
    m_measurementWait = nullptr;
    delete waitDlg1;
    waitDlg1 = nullptr;
}

void TfrmInvoiceType_SetGruop::btnCancelClick() { QDialog::reject(); }

void TfrmInvoiceType_SetGruop::reject() {
    if (m_exchanging) return;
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
        case Qt::Key_Escape:
            return false;
        default:
            break;
    }
    // Pasting would bring in characters the filter never saw.
    if (event.matches(QKeySequence::Paste)) return true;
    const QString text = event.text();
    if (text.isEmpty() || !text.at(0).isPrint()) return false;  // cursor keys, shortcuts
    const QChar c = text.at(0);
    const bool allowed = text.size() == 1 && (c == QLatin1Char('.') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')));
    return !allowed;
}

bool TfrmInvoiceType_SetGruop::eventFilter(QObject* watched, QEvent* event) {
    if (watched == medt1 && event->type() == QEvent::KeyPress)
        return medt1KeyPress(static_cast<const QKeyEvent&>(*event));
    // The measurement wait ends when the please-wait window closes (not when it is minimised).
    if (watched == waitDlg1 && event->type() == QEvent::Hide && !event->spontaneous() && m_measurementWait)
        m_measurementWait->quit();
    return QDialog::eventFilter(watched, event);
}

}  // namespace ps
