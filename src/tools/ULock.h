#pragma once

// The lock dialog: releases the printer's screen lock, and releases or engages its paper-box
// lock. Each button sends one fixed command through the driver data channel, whatever the
// printer's port, and reads nothing back.

#include "protocol/LockCommands.h"
#include "widgets/ToolDialog.h"

class QPushButton;

namespace ps {

struct AppContext;

class TLock : public ToolDialog {
    Q_OBJECT

public:
    static constexpr int kDesignClientWidth = 300;
    static constexpr int kDesignClientHeight = 190;

    explicit TLock(AppContext& context, QWidget* parent = nullptr);

    QPushButton* btnMonitorLock = nullptr;
    QPushButton* btnPaperLock = nullptr;
    QPushButton* btnPaperBoxOpen = nullptr;
    QPushButton* btnBack = nullptr;

public slots:
    void FormCreate();
    void btnMonitorLockClick();
    void btnPaperLockClick();
    void btnPaperBoxOpenClick();
    void btnBackClick();

private:
    void BuildControls();
    // The checks, the command, and InkFinish or SetPrinterFail.
    void SendLockCommand(lock::LockAction action);

    AppContext& m_context;
};

}  // namespace ps
