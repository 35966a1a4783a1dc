#pragma once

// The please-wait window: shown without a modal loop while the program talks to the printer,
// with a line of dots that grows every half second. Each user creates its own, shows it, does
// the printer work (pumping events meanwhile), then hides and destroys it.
//
// A maintenance wait also tells it how far it has come (ShowProgress): the window then says what
// the printer is doing and the time waited, shows a bar towards the wait's length when that is
// known, and on a port that cannot tell the printer's state says that the wait runs its full
// length and that Cancel ends it. It grows to fit those lines.
//
// A wait the user can end offers a Cancel button of its own (OfferCancel), which does what the
// Cancel of the window that waits does. The window stands at its designed place where it is
// whole on the screen's available area, and is moved just enough to be whole where it is not.

#include "menu/GlobalString.h"
#include "platform/Ui.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace ps {

class TfrmWaiting : public QWidget {
    Q_OBJECT

public:
    // Designed client size, before the widening for English texts.
    static constexpr int kDesignWidth = 334;
    static constexpr int kDesignHeight = 135;
    static constexpr int kEnglishExtraWidth = 20;
    static constexpr int kDotIntervalMs = 500;
    static constexpr int kCloseIntervalMs = 9'000'000;  // 2.5 hours
    static constexpr std::int32_t kMaxDots = 6;
    static constexpr QPoint kDesignPlace{800, 166};

    // The printer name decides between the "printer is working" and the "reading" texts.
    TfrmWaiting(const TGlobalString& messages, const QString& printerName, QWidget* parent = nullptr);

    // Switches to the progress lines (once) and shows this state of the wait.
    void ShowProgress(const WaitProgress& progress);
    bool ShowsProgress() const { return m_showsProgress; }

    // Shows the Cancel button; a click (or Esc) calls cancel.
    void OfferCancel(std::function<void()> cancel);

    // "m:ss", or "h:mm:ss" from an hour on; whole seconds, rounded down.
    static QString FormatDuration(std::int64_t ms);
    // Where a window whose frame has this size stands when it wants to stand at wanted: there
    // when it is whole on the available area, otherwise moved just enough towards the area's
    // inside; a window larger than the area keeps its top left corner on it.
    static QPoint PlaceWithin(const QRect& available, const QSize& frame, const QPoint& wanted);

    std::int32_t m_nWaitingDot = 0;

    QLabel* lblWaiting = nullptr;
    QLabel* lblDot = nullptr;
    QTimer* tmrWaiting = nullptr;
    QTimer* tmrClose = nullptr;
    // The progress lines, hidden until a wait reports.
    QLabel* lblElapsed = nullptr;
    QProgressBar* pbWait = nullptr;
    QLabel* lblNote = nullptr;
    // Hidden until a wait offers it.
    QPushButton* btnCancel = nullptr;

public slots:
    void FormCreate();
    void FormShow();
    void tmrWaitingTimer();
    void tmrCloseTimer();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    void PlaceControls();
    // Places the progress lines from the top down; returns the height they need.
    int PlaceProgressControls();
    // Places the Cancel button (when offered) below y; returns the height the window needs.
    int PlaceCancel(int y);
    // Places the window at its designed place, moved just enough to be whole on its screen.
    void KeepOnScreen();

    TGlobalString m_messages;
    QString m_printerName;
    bool m_showsProgress = false;
    std::function<void()> m_cancel;
    // The frame's size when the window was last placed.
    QSize m_placedFrame;
};

}  // namespace ps
