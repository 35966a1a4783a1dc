#pragma once

// The card group dialog: four settings of a card or passbook type (top of form, page length,
// left margin, copy mode) with controls and units of their own. It reads them when it shows
// and writes them with one combined command; both exchanges reach only printers on USB ports.
// The option dialog lays it out for its choice (card, or passbook with a page length), sets
// the caption and shows it modally.

#include "widgets/ToolDialog.h"

#include <optional>

#include <cstdint>

class QEventLoop;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace ps {

struct AppContext;
class TfrmWaiting;

class TfrmInvoiceType_SetGruop : public ToolDialog {
    Q_OBJECT

public:
    static constexpr int kDesignClientWidth = 704;
    static constexpr int kDesignClientHeight = 282;
    // The layouts are given as form widths, frame included; the frame takes the difference
    // between the designed form and client widths.
    static constexpr int kPassbookFormWidth = 710;
    static constexpr int kFrameWidth = kPassbookFormWidth - kDesignClientWidth;
    static constexpr int kItemPanelWidth = 170;
    static constexpr int kItemPanelHeight = 143;
    static constexpr int kItemPanelGap = 5;
    // The printer measures a page in at most this time.
    static constexpr int kMeasureWaitMs = 8000;
    static constexpr int kReplyBufferSize = 512;
    // Choices of the invoice-type item that lead here.
    static constexpr std::int32_t kChoiceCard = 3;
    static constexpr std::int32_t kChoicePassbook = 4;

    explicit TfrmInvoiceType_SetGruop(AppContext& context, QWidget* parent = nullptr);

    // Card (3): no page length, narrower form. Passbook (4): with the page length. Any other
    // choice keeps the layout as it is.
    void LayoutForChoice(std::int32_t s);

    // The please-wait window while the printer measures a page; null otherwise.
    TfrmWaiting* waitDlg1 = nullptr;

    QWidget* pnl1 = nullptr;
    QWidget* pnlItem1 = nullptr;
    QWidget* pnlItem2 = nullptr;
    QWidget* pnlItem3 = nullptr;
    QWidget* pnlItem4 = nullptr;
    QLabel* lblName1 = nullptr;
    QLabel* lblName2 = nullptr;
    QLabel* lblName3 = nullptr;
    QLabel* lblName4 = nullptr;
    QListWidget* lst1 = nullptr;  // top of form, -19 .. 70 sixtieths of an inch
    QLineEdit* medt1 = nullptr;   // page length in millimetres
    QLabel* lbl1 = nullptr;
    QPushButton* btnDetect = nullptr;
    QListWidget* lst3 = nullptr;  // left margin, 0 .. 5 tenths of an inch
    QListWidget* lst4 = nullptr;  // copy mode: automatic, 1 .. 7 layers
    QGroupBox* grp1 = nullptr;
    QLabel* lblInfo = nullptr;
    QWidget* pnlBottom = nullptr;
    QPushButton* btnSet = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnRead = nullptr;  // hidden; its handler runs on every show

public slots:
    void FormCreate();
    void FormShow() override;
    void btnReadClick();
    void btnSetClick();
    void btnDetectClick();
    void btnCancelClick();
    // Escape and the window's close button answer like Cancel, except during an exchange.
    void reject() override;

public:
    // The page-length field's key filter: true when the key is dropped.
    bool medt1KeyPress(const QKeyEvent& event) const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void PlaceControls();
    // Shows waitDlg1 modally until it closes itself (or the user closes it), then destroys it.
    void WaitForMeasurement();
    // Whether the printer is reached through the driver data channel (any port but USB);
    // nullopt, reported to the user, when it is offline.
    std::optional<bool> OnDriverChannel();
    // One exchange on the printer's route: a command alone (whether it went out), or one framed
    // read request (the reply bytes the printer delivered, empty when the exchange failed).
    bool SendToPrinter(const QByteArray& command);
    QByteArray AskPrinter(const QByteArray& request);

    AppContext& m_context;
    QEventLoop* m_measurementWait = nullptr;
};

}  // namespace ps
