#pragma once

// The notice for technicians: what the settings of this program are for, and that only
// technicians should change them. m_bAffirm tells whether the user confirmed with OK.

#include "menu/GlobalString.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;

namespace ps {

class TfrmWarning : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDesignWidth = 323;
    static constexpr int kDesignHeight = 193;

    // parent: the main window, on which the notice is centred.
    explicit TfrmWarning(const TGlobalString& messages, QWidget* parent = nullptr);

    bool m_bAffirm = false;

    QGroupBox* grp1 = nullptr;
    QLabel* lblTitle = nullptr;
    QGroupBox* grp2 = nullptr;
    QLabel* lblTitle2 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

public slots:
    void FormCreate();
    void btnOKClick();
    void btnCancelClick();
    // Escape and the window's close button answer like Cancel.
    void reject() override;

private:
    void BuildControls();

    TGlobalString m_messages;
};

}  // namespace ps
