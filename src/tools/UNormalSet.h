#pragma once

// The direct command dialog: sends the whole command a menu item carries and, on a USB
// printer, shows the answer bytes the item's first two value titles point at (offset and
// count). Stand-alone mode writes the command to the chosen port's file; a printer on another
// port gets it as a RAW job, which cannot be confirmed.

#include <QString>
#include "widgets/ToolDialog.h"

#include <cstdint>

class QGroupBox;
class QLabel;
class QPushButton;

namespace ps {

struct AppContext;

class TNormalSet : public ToolDialog {
    Q_OBJECT

public:
    static constexpr int kDesignClientWidth = 380;
    static constexpr int kDesignClientHeight = 230;

    explicit TNormalSet(AppContext& context, QWidget* parent = nullptr);

    QLabel* lblReturnInfo = nullptr;
    QLabel* lblReturn = nullptr;
    QGroupBox* grpInfo = nullptr;
    QLabel* lblInfo = nullptr;
    QPushButton* btnSet = nullptr;
    QPushButton* btnCancel = nullptr;

    bool m_bHasSetPrinter = false;  // a USB write of an item that is read back went out
    QString m_iPrinterItemValue;    // the answer bytes shown, the latest ones last

public slots:
    void FormCreate();
    void btnSetClick();
    void btnCancelClick();
    void reject() override;

private:
    void BuildControls();
    void SetThroughUsb(std::int32_t device, const QString& command);

    AppContext& m_context;
};

}  // namespace ps
