#pragma once

// The printer clock dialog: shows the ink-jet printer's internal clock and sets it to the
// computer's local time. Both exchanges go through the driver data channel whatever the port;
// a USB printer's status byte only refuses them while the printer is busy.

#include "widgets/ToolDialog.h"

#include <QDateTime>

#include <cstdint>
#include <functional>

class QLabel;
class QPushButton;

namespace ps {

struct AppContext;

class TTime : public ToolDialog {
    Q_OBJECT

public:
    static constexpr int kDesignWidth = 380;
    static constexpr int kDesignHeight = 210;
    // The maker's web shop, behind lblWeb.
    static constexpr const char* kWebShop = "https://shop.quillory.example/";

    explicit TTime(AppContext& context, QWidget* parent = nullptr);

    // Where the computer's local time comes from (the system clock and zone unless a test
    // gives its own moment and zone).
    void SetLocalTimeSource(std::function<QDateTime()> source) { m_localNow = std::move(source); }

    QLabel* pnlDate = nullptr;
    QLabel* lblDateInfo = nullptr;
    QPushButton* btnSetDate = nullptr;
    QPushButton* btnGetDate = nullptr;
    QPushButton* btnReturn = nullptr;
    QLabel* lbl1 = nullptr;
    QLabel* lblInfo = nullptr;
    QLabel* lblWeb = nullptr;

    std::int32_t m_iPrinterItemValue = 0;

    // Reads the clock and shows it; false (nothing shown) when the printer is offline, busy or
    // gives no usable reply.
    bool GetItemValueFromUSBPrinterI(std::int32_t& iPrinterItemValue);

public slots:
    void FormCreate();
    void FormShow() override;
    void btnGetDateClick();
    void btnSetDateClick();
    void btnReturnClick();

private:
    void BuildControls();

    AppContext& m_context;
    std::function<QDateTime()> m_localNow = [] { return QDateTime::currentDateTime(); };
};

}  // namespace ps
