#pragma once

// The ink drying time dialog: a slider of five steps from 0 to 2 seconds. On show it reads the
// printer's drying time (with the please-wait window); Read reads it again, Set writes the
// slider's time. Everything goes through the driver data channel; a USB printer's status byte
// is asked first, so that a busy printer gets nothing.

#include "widgets/ToolDialog.h"

#include <cstdint>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;

namespace ps {

struct AppContext;

class TInkDry : public ToolDialog {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 420;
    static constexpr int kClientHeight = 270;

    explicit TInkDry(AppContext& context, QWidget* parent = nullptr);

    QFrame* pnlDry = nullptr;
    QGroupBox* grpInfo = nullptr;
    QLabel* lblInfo = nullptr;
    QLabel* lblTitle = nullptr;
    QSlider* trckbrTime = nullptr;
    QLabel* lblTime = nullptr;
    QPushButton* btnSet = nullptr;
    QPushButton* btnRead = nullptr;
    QPushButton* btnReturn = nullptr;

    std::uint32_t m_iPrinterItemValue = 0;  // the last value read

public slots:
    void FormCreate();
    void FormShow() override;
    void trckbrTimeChange();
    void btnSetClick();
    void btnReadClick();
    void btnReturnClick();
    // Escape and the window's close button answer like Return.
    void reject() override;

public:
    // The read: printer and busy checks, the read request, the decoded value into value.
    bool GetItemValueFromUSBPrinterI(std::uint32_t& value);
    // The read at show time, which moves the slider or says the read failed.
    bool GetCurrentItemValueFromPrinterI();

private:
    void BuildControls();
    void ShowValue(std::uint32_t value);
    QString Mechanism() const;
    bool AffirmReadDisable() const;

    AppContext& m_context;
};

}  // namespace ps
