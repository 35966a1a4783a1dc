#include "widgets/uWaiting.h"

#include "base/TextFormat.h"

#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMoveEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>
#include <limits>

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

// The progress lines stack from the top down with these margins and gaps; the window grows to
// hold them (never below its designed height).
constexpr int kProgressMargin = 12;
constexpr int kProgressTop = 16;
constexpr int kProgressGap = 10;
constexpr int kProgressBottom = 16;
constexpr int kBarHeight = 18;
// The Cancel button, centred below the lines.
constexpr int kCancelMinWidth = 88;

QFont PixelFont(const QFont& base, int pixels, bool bold) {
    QFont font = base;
    font.setBold(bold);
    // A pixel size replaces the base font's point size, so the text height does not depend on the
    // screen's resolution setting.
    font.setPixelSize(pixels);
    return font;
}

QFont BoldPixelFont(const QFont& base) {
    return PixelFont(base, 16, true);
}

}  // namespace

TfrmWaiting::TfrmWaiting(const TGlobalString& messages, const QString& printerName, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowStaysOnTopHint),
      m_messages(messages),
      m_printerName(printerName) {
    BuildControls();
    FormCreate();
}

void TfrmWaiting::BuildControls() {
    setObjectName(QStringLiteral("frmWaiting"));
    setWindowTitle(QStringLiteral("请稍等"));
    setCursor(Qt::WaitCursor);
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

    lblElapsed = new QLabel(this);
    lblElapsed->setObjectName(QStringLiteral("lblElapsed"));
    lblElapsed->setAlignment(Qt::AlignCenter);
    lblElapsed->setWordWrap(true);
    lblElapsed->setFont(PixelFont(font(), 14, false));
    lblElapsed->hide();

    pbWait = new QProgressBar(this);
    pbWait->setObjectName(QStringLiteral("pbWait"));
    pbWait->setTextVisible(false);  // the line above says the times
    pbWait->hide();

    lblNote = new QLabel(this);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setWordWrap(true);
    lblNote->setFont(PixelFont(font(), 13, false));
    lblNote->hide();

    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setCursor(Qt::ArrowCursor);  // the window's hourglass is not for its button
    btnCancel->hide();
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        const std::function<void()> cancel = m_cancel;  // the call may end the wait
        if (cancel) cancel();
    });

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
    if (m_printerName.mid(9, 2) == QLatin1String("IP")) {
        lblWaiting->setText(m_messages.WaitingForPrinterWork);
        setWindowTitle(m_messages.HintTitle);
    } else {
        lblWaiting->setText(m_messages.WaitingForPrinterRW);
        setWindowTitle(m_messages.ReadingPrinter);
    }
    btnCancel->setText(m_messages.ParametersBtnCancel);
    if (m_messages.Language == TProgramLanguage::plEN) {
        resize(width() + kEnglishExtraWidth, height());
        PlaceControls();
    }
}

void TfrmWaiting::FormShow() {
    // Starting a running timer restarts it, so showing the window again begins the full close
    // interval anew.
    tmrWaiting->start();
    tmrClose->start();
}

void TfrmWaiting::tmrWaitingTimer() {
    // A window manager frames the window after it shows, without telling it: the tick finds out.
    if (isVisible() && frameGeometry().size() != m_placedFrame) KeepOnScreen();
    ++m_nWaitingDot;
    if (m_nWaitingDot > kMaxDots) m_nWaitingDot = 0;
    lblDot->setText(kDots.left(2 * m_nWaitingDot));
}

void TfrmWaiting::tmrCloseTimer() {
    close();
}

void TfrmWaiting::OfferCancel(std::function<void()> cancel) {
    m_cancel = std::move(cancel);
    const bool offered = static_cast<bool>(m_cancel);
    if (offered == btnCancel->isVisibleTo(this)) return;
    btnCancel->setVisible(offered);
    if (m_showsProgress) {
        resize(width(), PlaceProgressControls());
    } else {
        const int block = btnCancel->sizeHint().height() + kProgressGap;
        resize(width(), height() + (offered ? block : -block));
    }
}

void TfrmWaiting::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    KeepOnScreen();
    FormShow();
}

void TfrmWaiting::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceControls();
    if (isVisible()) KeepOnScreen();  // grown by its lines: still whole
}

void TfrmWaiting::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Placed again once a window manager framed it (a move by the user keeps the frame's size
    // and the user's place).
    if (isVisible() && frameGeometry().size() != m_placedFrame) KeepOnScreen();
}

void TfrmWaiting::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && btnCancel->isVisible() && btnCancel->isEnabled()) {
        btnCancel->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

QPoint TfrmWaiting::PlaceWithin(const QRect& available, const QSize& frame, const QPoint& wanted) {
    const auto axis = [](int want, int size, int low, int length) {
        return std::max(low, std::min(want, low + length - size));
    };
    return {axis(wanted.x(), frame.width(), available.x(), available.width()),
            axis(wanted.y(), frame.height(), available.y(), available.height())};
}

void TfrmWaiting::KeepOnScreen() {
    // The screen of the designed place; the window's own when no screen holds that point.
    QScreen* screen = QGuiApplication::screenAt(kDesignPlace);
    if (screen == nullptr) screen = this->screen();
    if (screen == nullptr) return;
    // pos() of a window is its frame's top left corner.
    m_placedFrame = frameGeometry().size();
    const QPoint place = PlaceWithin(screen->availableGeometry(), m_placedFrame, kDesignPlace);
    if (place != pos()) move(place);
}

QString TfrmWaiting::FormatDuration(std::int64_t ms) {
    // A negative time counts as 0. 75900 ms are 75 seconds and give 1:15; 3725000 ms are 3725
    // seconds and give 1:02:05.
    const std::int64_t seconds = std::max<std::int64_t>(ms, 0) / 1000;
    const auto twoDigits = [](std::int64_t n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    if (seconds < 3600) return QStringLiteral("%1:%2").arg(seconds / 60).arg(twoDigits(seconds % 60));
    return QStringLiteral("%1:%2:%3").arg(seconds / 3600).arg(twoDigits(seconds / 60 % 60), twoDigits(seconds % 60));
}

// Texts and visibility are settled first and the placing comes last, because PlaceProgressControls
// measures the wrapped texts and skips hidden lines.
void TfrmWaiting::ShowProgress(const WaitProgress& progress) {
    if (!m_showsProgress) {
        m_showsProgress = true;
        setWindowTitle(m_messages.HintTitle);
        lblElapsed->show();
    }
    lblWaiting->setText(progress.what.isEmpty() ? m_messages.WaitingForPrinterWork : progress.what);

    const QString waited = FormatDuration(progress.elapsedMs);
    if (!progress.totalMs) {
        lblElapsed->setText(FormatText(m_messages.WaitElapsed, {waited}));
    } else {
        // Where the printer is asked the length is the usual one; elsewhere it is the wait's own.
        const QString& format = progress.canAskPrinter ? m_messages.WaitElapsedOfAbout : m_messages.WaitElapsedOf;
        lblElapsed->setText(FormatText(format, {waited, FormatDuration(*progress.totalMs)}));
    }

    // A bar where the length is known, the dots where it is not.
    const bool bar = progress.totalMs.has_value();
    pbWait->setVisible(bar);
    lblDot->setVisible(!bar);
    if (bar) {
        constexpr std::int64_t kMaxSeconds = std::numeric_limits<int>::max();
        const int totalSeconds = static_cast<int>(std::min(*progress.totalMs / 1000, kMaxSeconds));
        // A total below one second would give the range 0 to 0, which Qt shows as a busy bar
        // anyway. With a total of 90000 ms, 30500 ms waited give value 30 of 90, and 90001 ms
        // switch to the busy bar.
        if (totalSeconds <= 0 || progress.elapsedMs > *progress.totalMs) {
            pbWait->setRange(0, 0);  // longer than usual: a busy bar rather than a full one
        } else {
            pbWait->setRange(0, totalSeconds);
            pbWait->setValue(static_cast<int>(progress.elapsedMs / 1000));
        }
    }

    lblNote->setText(m_messages.WaitPortCannotAsk);
    lblNote->setVisible(!progress.canAskPrinter);
    const int needed = PlaceProgressControls();
    // The resize event places the lines once more but ignores the returned height, so no further
    // resize follows.
    if (needed != height()) resize(width(), needed);
}

int TfrmWaiting::PlaceProgressControls() {
    const int lineWidth = width() - 2 * kProgressMargin;
    int y = kProgressTop;
    const auto place = [&](QWidget* control, int controlHeight) {
        control->setGeometry(kProgressMargin, y, lineWidth, controlHeight);
        y += controlHeight + kProgressGap;
    };
    place(lblWaiting, lblWaiting->heightForWidth(lineWidth));
    place(lblElapsed, lblElapsed->heightForWidth(lineWidth));
    if (pbWait->isVisibleTo(this)) {
        place(pbWait, kBarHeight);
    } else {
        lblDot->setGeometry(width() - kDotRightMargin - kDotWidth, y, kDotWidth, kDotHeight);
        y += kBarHeight + kProgressGap;
    }
    if (lblNote->isVisibleTo(this)) place(lblNote, lblNote->heightForWidth(lineWidth));
    return std::max(kDesignHeight, PlaceCancel(y - kProgressGap));
}

int TfrmWaiting::PlaceCancel(int y) {
    if (!btnCancel->isVisibleTo(this)) return y + kProgressBottom;
    const QSize hint = btnCancel->sizeHint();
    const int buttonWidth = std::min(std::max(hint.width(), kCancelMinWidth), width() - 2 * kProgressMargin);
    const int top = y + kProgressGap;
    btnCancel->setGeometry((width() - buttonWidth) / 2, top, buttonWidth, hint.height());
    return top + hint.height() + kProgressBottom;
}

void TfrmWaiting::PlaceControls() {
    if (m_showsProgress) {
        PlaceProgressControls();
        return;
    }
    const int w = width();
    // The Cancel button takes a row of its own at the bottom; the labels keep their design.
    const int cancelBlock = btnCancel->isVisibleTo(this) ? btnCancel->sizeHint().height() + kProgressGap : 0;
    const int h = height() - cancelBlock;
    lblWaiting->setGeometry(kWaitingLeft, kWaitingTop, w - kWaitingLeft - kWaitingRightMargin,
                            h - kWaitingTop - kWaitingBottomMargin);
    lblDot->setGeometry(w - kDotRightMargin - kDotWidth, kDotTop, kDotWidth, kDotHeight);
    if (cancelBlock > 0) PlaceCancel(h - kProgressBottom);
}

}  // namespace ps
