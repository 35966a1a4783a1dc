#pragma once

// The counters of a two-ink printer: on show it asks for the black ink level, the pages of the
// black cartridge (not on mechanisms A110, A400 and A500) and the total page count, over the
// driver data channel. Only the total is shown; the ink group and the cartridge rows stay
// hidden. A USB printer whose status byte says its ink is used up shows 0 % without asking, and
// a busy one is not asked.

#include "protocol/CounterCommands.h"
#include "widgets/ToolDialog.h"

#include <cstdint>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ps {

struct AppContext;

class TInquiry : public ToolDialog {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 400;
    static constexpr int kClientHeight = 250;
    static constexpr int kPauseMs = 500;  // between the queries at show time

    explicit TInquiry(AppContext& context, QWidget* parent = nullptr);

    QFrame* pnlBottom = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnPaperEnd = nullptr;
    QFrame* pnlTop = nullptr;
    QGroupBox* grpPage = nullptr;
    QPushButton* btnTPage = nullptr;
    QLineEdit* edtTPage = nullptr;
    QPushButton* btnPage = nullptr;
    QLineEdit* edtBoxPage = nullptr;
    QPushButton* btnRedPage = nullptr;
    QLineEdit* edtRedPage = nullptr;
    QGroupBox* grpInk = nullptr;
    QPushButton* btnInk = nullptr;
    QLineEdit* edtBInk = nullptr;
    QPushButton* btnRedInk = nullptr;
    QLineEdit* edtRInk = nullptr;
    QFrame* pnlInfo = nullptr;
    QGroupBox* grp1 = nullptr;
    QLabel* lblInfo = nullptr;
    QLabel* lblWeb = nullptr;

    std::int32_t m_iPrinterItemValue = 0;  // the last value read

public slots:
    void FormCreate();
    void FormShow() override;
    void btnInkClick();
    void btnPageClick();
    void btnTPageClick();
    void btnCloseClick();
    void lblWebClick();
    // Escape and the window's close button answer like Close.
    void reject() override;

public:
    // Printer check, busy check and the counter's query; the value into value.
    bool GetItemValueFromUSBPrinterI(counters::Counter counter, std::int32_t& value);

private:
    void BuildControls();
    // Clears the field, pauses, asks; shows the value (after a failure only when
    // AffirmReadDisable is set: the last value read).
    void ReadCounterInto(counters::Counter counter, QLineEdit* field);
    void PauseBeforeRead();
    bool AffirmReadDisable() const;

    AppContext& m_context;
    // Set when a query found the printer busy: the queries of the show stop there, so that the
    // user hears it once.
    bool m_bPrinterBusy = false;
};

}  // namespace ps
