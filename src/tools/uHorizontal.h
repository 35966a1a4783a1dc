#pragma once

// The vertical adjustment dialog: reads the printer's vertical print position adjustment, lets
// the user choose another on a slider, prints a check pattern and writes the value, reading it
// back. The item's name chooses the encoding: "Ink_Horizontal2" holds -5 .. 4 in one byte, any
// other name -150 .. 180 in steps of 30 in two. The exchanges are toolstep's, through the driver
// data channel, which serves every port: the value is read when the dialog opens and on Read.

#include "menu/Scheme.h"
#include "protocol/VerticalCommands.h"
#include "widgets/ToolDialog.h"

#include <cstdint>

class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;

namespace ps {

struct AppContext;

class THorizontal : public ToolDialog {
    Q_OBJECT

public:
    static constexpr int kDesignClientWidth = 327;
    static constexpr int kDesignClientHeight = 261;
    static constexpr int kSliderGroupLeft = 16;
    static constexpr int kSliderGroupTop = 27;

    explicit THorizontal(AppContext& context, QWidget* parent = nullptr);

    // Reads the value through the driver: true and the value when the printer answered with one.
    bool GetItemValueFromUSBPrinterI(std::int32_t& iPrinterItemValue);
    // Reads the value into m_iPrinterItemValue and shows it on the slider; the failure messages.
    bool GetCurrentItemValueFromPrinterI();

    vertical::Encoding Encoding() const { return m_encoding; }
    // The slider of the item's encoding.
    QSlider* VisibleSlider() const;

    std::int32_t m_iPrinterItemValue = 0;

    QGroupBox* grpType1 = nullptr;
    QSlider* trckbrpValue = nullptr;
    QLabel* lblValue = nullptr;
    QGroupBox* grpType2 = nullptr;
    QSlider* trckbrpValue2 = nullptr;
    QLabel* lblValue2 = nullptr;
    QLabel* lblpValue = nullptr;
    QGroupBox* grpInfo = nullptr;
    QLabel* lblInfo = nullptr;
    QPushButton* btnRead = nullptr;
    QPushButton* btnPrn = nullptr;
    QPushButton* btnSet = nullptr;
    QPushButton* btnReturn = nullptr;

public slots:
    void FormCreate();
    void FormShow() override;
    void btnReadClick();
    void btnPrnClick();
    void btnSetClick();
    void btnReturnClick();
    void trckbrpValueChange();

private:
    void BuildControls();
    QGroupBox* BuildSliderGroup(const char* groupName, const char* sliderName, const char* scaleName, int first,
                                int last, QSlider*& slider, QLabel*& scale);
    void ReadWithWaitingWindow();
    void ShowValue(std::int32_t value);

    AppContext& m_context;
    TSettingItem m_item;
    vertical::Encoding m_encoding = vertical::Encoding::TwoBytes;
};

}  // namespace ps
