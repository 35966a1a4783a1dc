#pragma once

// The counters of a two-ink printer: on show it asks for the black ink level, the pages of the
// black cartridge (not on mechanisms A110, A400 and A500) and the total page count, over the
// driver data channel. Only the total is shown; the ink group and the cartridge rows stay
// hidden. A USB printer whose status byte says its ink is used up shows 0 % without asking, and
// a busy one is not asked.

#include "protocol/CounterCommands.h"
#include "tools/CounterDialog.h"

#include <cstdint>

namespace ps {

class TInquiry : public CounterDialog {
    Q_OBJECT
public:
    static constexpr int kPauseMs = 500;  // between the queries at show time

    explicit TInquiry(AppContext& context, QWidget* parent = nullptr);

    QPushButton* btnPaperEnd = nullptr;
    QPushButton* btnPage = nullptr;
    QLineEdit* edtBoxPage = nullptr;
    QPushButton* btnRedPage = nullptr;
    QLineEdit* edtRedPage = nullptr;
    QGroupBox* grpInk = nullptr;
    QPushButton* btnInk = nullptr;
    QLineEdit* edtBInk = nullptr;
    QPushButton* btnRedInk = nullptr;
    QLineEdit* edtRInk = nullptr;

    std::int32_t m_iPrinterItemValue = 0;  // the last value read

public slots:
    void FormCreate();
    void FormShow() override;
    void btnInkClick();
    void btnPageClick();
    void btnTPageClick();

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

    // Set when a query found the printer busy: the queries of the show stop there, so that the
    // user hears it once.
    bool m_bPrinterBusy = false;
};

}  // namespace ps
