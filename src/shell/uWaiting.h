#pragma once

// The please-wait window: shown without a modal loop while the program talks to the printer,
// with a line of dots that grows every half second. Each user creates its own, shows it, does
// the printer work (pumping events meanwhile), then hides and destroys it.

#include "menu/GlobalString.h"

#include <QString>
#include <QWidget>

#include <cstdint>

class QLabel;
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

    std::int32_t m_nWaitingDot = 0;

    QLabel* lblWaiting = nullptr;
    QLabel* lblDot = nullptr;
    QTimer* tmrWaiting = nullptr;
    QTimer* tmrClose = nullptr;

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

    TGlobalString m_messages;
    QString m_printerName;
};

}  // namespace ps
