/*
 * Shows a stay-on-top window with a message and a row of dots that grows and starts again. The
 * constructor builds the labels and timers, then picks the texts from the printer name; showing
 * the window starts both timers. One timer steps the dot counter, the other closes the window.
 * Both need events to be processed, so the dots stand still while the caller blocks the thread.
 */
#include "shell/uWaiting.h"

#include <QFont>
#include <QLabel>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>

namespace ps {

namespace {

// Ten dots, each followed by a blank; the window shows the first 2 x m_nWaitingDot characters.
const QString kDots = QStringLiteral(". . . . . . . . . . ");

// Designed places of the labels in the 334 x 135 client area. lblWaiting keeps its margins on
// all four sides when the window changes size; lblDot keeps its distance to the right edge.
constexpr int kWaitingLeft = 8;
constexpr int kWaitingTop = 24;
constexpr int kWaitingRightMargin = 8;
constexpr int kWaitingBottomMargin = 55;
constexpr int kDotWidth = 120;
constexpr int kDotHeight = 17;
constexpr int kDotTop = 88;
constexpr int kDotRightMargin = 8;

QFont BoldPixelFont(const QFont& base) {
    QFont font = base;
    font.setBold(true);
    font.setPixelSize(16);
    return font;
}

}  // namespace

// CustomizeWindowHint switches off the default title bar buttons; as no close button hint is
// given, the user is offered just minimize and maximize.
TfrmWaiting::TfrmWaiting(const TGlobalString& messages, const QString& printerName, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowStaysOnTopHint),
      m_messages(messages),
      m_printerName(printerName) {
    BuildControls();
    FormCreate();
}

void TfrmWaiting::BuildControls() {
    setObjectName(QStringLiteral("frmWaiting"));
    setWindowTitle(QStringLiteral("请稍等"));
    setCursor(Qt::WaitCursor);
    // The window is still hidden, so Qt holds the resize event back until it is shown. That keeps
    // resizeEvent from running PlaceControls before the labels exist.
    resize(kDesignWidth, kDesignHeight);
    move(800, 166);

    lblWaiting = new QLabel(QStringLiteral("正在读取打印机，请稍候。"), this);
    lblWaiting->setObjectName(QStringLiteral("lblWaiting"));
    lblWaiting->setAlignment(Qt::AlignCenter);
    lblWaiting->setWordWrap(true);
    lblWaiting->setFont(BoldPixelFont(font()));

    lblDot = new QLabel(this);
    lblDot->setObjectName(QStringLiteral("lblDot"));
    lblDot->setFont(BoldPixelFont(font()));

    tmrWaiting = new QTimer(this);
    tmrWaiting->setObjectName(QStringLiteral("tmrWaiting"));
    tmrWaiting->setInterval(kDotIntervalMs);
    tmrClose = new QTimer(this);
    tmrClose->setObjectName(QStringLiteral("tmrClose"));
    tmrClose->setInterval(kCloseIntervalMs);
    tmrClose->setSingleShot(true);

    connect(tmrWaiting, &QTimer::timeout, this, &TfrmWaiting::tmrWaitingTimer);
    connect(tmrClose, &QTimer::timeout, this, &TfrmWaiting::tmrCloseTimer);
    PlaceControls();
}

void TfrmWaiting::FormCreate() {
    m_nWaitingDot = 0;
    // Looks at the tenth and eleventh characters. A name too short to have both cannot match and
    // takes the other branch.
    if (m_printerName.mid(9, 2) == QLatin1String("IP")) {
        lblWaiting->setText(m_messages.WaitingForPrinterWork);
        setWindowTitle(m_messages.HintTitle);
    } else {
        lblWaiting->setText(m_messages.WaitingForPrinterRW);
        setWindowTitle(m_messages.ReadingPrinter);
    }
    if (m_messages.Language == TProgramLanguage::plEN) {
        resize(width() + kEnglishExtraWidth, height());
        PlaceControls();
    }
}

void TfrmWaiting::FormShow() {
    tmrWaiting->start();
    tmrClose->start();
}

void TfrmWaiting::tmrWaitingTimer() {
    ++m_nWaitingDot;
    // With kMaxDots at 6 the counter runs from 1 to 6, and 7 turns into 0: the label shows 2 to 12
    // characters, then none, a cycle of seven ticks or 3.5 seconds.
    if (m_nWaitingDot > kMaxDots) m_nWaitingDot = 0;
    lblDot->setText(kDots.left(2 * m_nWaitingDot));
}

void TfrmWaiting::tmrCloseTimer() { close(); }

void TfrmWaiting::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimized
    // window; they must not restart the close timer.
    if (!event->spontaneous()) FormShow();
}

void TfrmWaiting::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceControls();
}

// At 334 x 135 lblWaiting gets 318 x 56 and lblDot starts at x 206; with the English width of 354
// these become 338 x 56 and 226.
void TfrmWaiting::PlaceControls() {
    const int w = width();
    const int h = height();
    lblWaiting->setGeometry(kWaitingLeft, kWaitingTop, w - kWaitingLeft - kWaitingRightMargin,
                            h - kWaitingTop - kWaitingBottomMargin);
    lblDot->setGeometry(w - kDotRightMargin - kDotWidth, kDotTop, kDotWidth, kDotHeight);
}

}  // namespace ps
