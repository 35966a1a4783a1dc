#pragma once

// The please-wait window: shown without a modal loop while the program talks to the printer,
// with a line of dots that grows every half second. Each user creates its own, shows it, does
// the printer work (pumping events meanwhile), then hides and destroys it.
//
// A maintenance wait also tells it how far it has come (ShowProgress): the window then says what
// the printer is doing and the time waited, shows a bar towards the wait's length when that is
// known, and on a port that cannot tell the printer's state says that the wait runs its full
// length and that Cancel ends it. It grows to fit those lines.

#include "menu/GlobalString.h"
#include "platform/Ui.h"

#include <QString>
#include <QWidget>

#include <cstdint>

class QLabel;
class QProgressBar;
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

    // The printer name decides between the "printer is working" and the "reading" texts.
    TfrmWaiting(const TGlobalString& messages, const QString& printerName, QWidget* parent = nullptr);

    // Switches to the progress lines (once) and shows this state of the wait.
    void ShowProgress(const WaitProgress& progress);
    bool ShowsProgress() const { return m_showsProgress; }

    // "m:ss", or "h:mm:ss" from an hour on; whole seconds, rounded down.
    static QString FormatDuration(std::int64_t ms);

    std::int32_t m_nWaitingDot = 0;

    QLabel* lblWaiting = nullptr;
    QLabel* lblDot = nullptr;
    QTimer* tmrWaiting = nullptr;
    QTimer* tmrClose = nullptr;
    // The progress lines, hidden until a wait reports.
    QLabel* lblElapsed = nullptr;
    QProgressBar* pbWait = nullptr;
    QLabel* lblNote = nullptr;

public slots:
    void FormCreate();
    void FormShow();
    void tmrWaitingTimer();
    void tmrCloseTimer();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    void PlaceControls();
    // Places the progress lines from the top down; returns the height they need.
    int PlaceProgressControls();

    TGlobalString m_messages;
    QString m_printerName;
    bool m_showsProgress = false;
};

}  // namespace ps
