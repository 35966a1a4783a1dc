#pragma once

// The print alignment dialog of ink-jet printers: reads the head's alignment value for a print
// mode, lets the user move it on a slider, prints a check pattern (and on A120 a result
// pattern), and writes the new value. The exchanges are toolstep's (through the driver data
// channel); the mode codes, the value's scaling and the set command come from AlignmentCommands.

#include "comm/ToolSteps.h"
#include "protocol/AlignmentCommands.h"
#include "widgets/ToolDialog.h"

#include <cstdint>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;

namespace ps {

struct AppContext;

class TfrmInkSet : public ToolDialog {
    Q_OBJECT

public:
    static constexpr int kDesignClientWidth = 385;
    static constexpr int kDesignClientHeight = 251;

    explicit TfrmInkSet(AppContext& context, QWidget* parent = nullptr);

    // Reads the value of the current print mode into value; false when the printer is offline
    // or does not answer with it.
    bool GetItemValueFromUSBPrinterI(std::int32_t& value);
    // Reads the value and moves the slider to it; says why when that fails.
    bool GetCurrentItemValueFromPrinterI();

    int AdjustType() const { return m_iAdjustType; }

    std::int32_t m_iPrinterItemValue = 0;

    QSlider* trckbrAdjust = nullptr;
    QLabel* lblAdjust = nullptr;
    QLabel* lbl1 = nullptr;
    QCheckBox* chkDraft = nullptr;
    QCheckBox* chkNormal = nullptr;
    QCheckBox* chkQuality = nullptr;
    QComboBox* cbbDPI = nullptr;
    QPushButton* btnPrn = nullptr;
    QPushButton* btnResult = nullptr;
    QPushButton* btnSet = nullptr;
    QPushButton* btnDefault = nullptr;
    QPushButton* btnClose = nullptr;
    QGroupBox* grp1 = nullptr;
    QLabel* lblInfo = nullptr;

public slots:
    void FormCreate();
    void FormShow() override;
    void chkDraftClick();
    void chkNormalClick();
    void chkQualityClick();
    void cbbDPIChange();
    void trckbrAdjustChange();
    void btnDefaultClick();
    void btnSetClick();
    void btnPrnClick();
    void btnResultClick();
    void btnCloseClick();
    void reject() override;

private:
    void BuildControls();
    void ShowScale(int maximum);
    void ChooseCheckBox(QCheckBox* chosen, int adjustType);
    void ReadWithWaiting();
    void PrintPattern(toolstep::AlignmentPattern pattern);
    QString Mechanism() const;
    TSettingItem Item() const;

    AppContext& m_context;
    int m_iAdjustType = alignment::kNormal;
};

}  // namespace ps
