#pragma once

// The black mark settings dialog: switches the printer's black-mark detection, its mode and its
// page-length lock, and sets the print position offset and the black mark to tear-off distance
// in millimetres. It reads the three switches when it shows and writes each change as one
// command: to a USB printer directly, to a printer on any other port through the driver data
// channel, and in run mode 100 straight to the port file.

#include "widgets/ToolDialog.h"

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ps {

struct AppContext;
namespace blackmark {
enum class Switch;
}

class TBMset : public ToolDialog {
    Q_OBJECT

public:
    // Designed client size; the grid of rows fills it.
    static constexpr int kDesignClientWidth = 454;
    static constexpr int kDesignClientHeight = 204;

    // The state labels' captions before the first read, as designed: on, mode 1, on.
    explicit TBMset(AppContext& context, QWidget* parent = nullptr);
    ~TBMset() override;

    // What ends the program when this dialog was its only window (QCoreApplication::quit
    // unless a test gives its own).
    void SetProgramEnd(std::function<void()> end) { m_endProgram = std::move(end); }

    QLabel* lblBMsetTitle = nullptr;
    QLabel* lblBMmodeTitle = nullptr;
    QLabel* lblLockTitle = nullptr;
    QLabel* lblBMheadTitle = nullptr;
    QLabel* lblLockDistanceTitle = nullptr;
    QLabel* lblnBMset = nullptr;
    QLabel* lblnBMmode = nullptr;
    QLabel* lblnLock = nullptr;
    QPushButton* btnON = nullptr;
    QPushButton* btnOff = nullptr;
    QPushButton* btnMode0 = nullptr;
    QPushButton* btnMode1 = nullptr;
    QPushButton* btnON2 = nullptr;
    QPushButton* btnOFF2 = nullptr;
    QLineEdit* edtBMhead = nullptr;
    QPushButton* btnBMhead = nullptr;
    QLineEdit* edtLock = nullptr;
    QPushButton* btnLock = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    std::int32_t m_iPrinterItemValue = 0;

    // Reads the three switches (USB printers directly, others through the driver data channel)
    // and shows them; says why when it cannot.
    bool GetCurrentItemValueFromPrinterI();

public slots:
    void FormCreate();
    void FormShow() override;
    void FormDestroy();
    void btnONClick();
    void btnOffClick();
    void btnMode0Click();
    void btnMode1Click();
    void btnON2Click();
    void btnOFF2Click();
    void btnBMheadClick();
    void btnLockClick();
    void btnOKClick();
    void btnCancelClick();

private:
    void BuildControls();
    void ShowState(std::int32_t state);
    // The six buttons that only mean something while the black mark function is on.
    void EnableDependentButtons(bool enable);
    void ShowSwitched(blackmark::Switch which);
    void ApplySwitch(blackmark::Switch which);
    // The distance typed in the field, or nothing after saying what is wrong with it.
    std::optional<double> CheckedDistance(const QLineEdit* field);
    // Sends one setting and says how it went; true when the printer took it in a normal run
    // mode (the dialog then shows the new state).
    bool SendSetting(const QByteArray& bytes);

    AppContext& m_context;
    std::function<void()> m_endProgram;
};

}  // namespace ps
