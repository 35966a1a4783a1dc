#pragma once

// The total page count of a four-ink printer, asked over the driver data channel when the
// dialog shows and again on the total's button.

#include "widgets/ToolDialog.h"

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ps {

struct AppContext;

class TInquiry2 : public ToolDialog {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 400;
    static constexpr int kClientHeight = 250;

    explicit TInquiry2(AppContext& context, QWidget* parent = nullptr);

    QFrame* pnlBottom = nullptr;
    QPushButton* btnClose = nullptr;
    QFrame* pnlTop = nullptr;
    QGroupBox* grpPage = nullptr;
    QPushButton* btnTPage = nullptr;
    QLineEdit* edtTPage = nullptr;
    QFrame* pnlInfo = nullptr;
    QGroupBox* grp1 = nullptr;
    QLabel* lblInfo = nullptr;
    QLabel* lblWeb = nullptr;

public slots:
    void FormCreate();
    void FormShow() override;
    void btnTPageClick();
    void btnCloseClick();
    void lblWebClick();
    // Escape and the window's close button answer like Close.
    void reject() override;

private:
    void BuildControls();

    AppContext& m_context;
};

}  // namespace ps
