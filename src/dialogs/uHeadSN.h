#pragma once

// The dialog in which the user types the serial number of a new print head. It empties the
// program-wide head serial number when it shows and sets it when the user confirms a number
// of 7 to 16 characters; the head change wizard reads it afterwards.

#include <QDialog>

class QLineEdit;
class QPushButton;
class QShowEvent;
class QTimer;

namespace ps {

struct AppContext;

class THeadSNForm : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDesignWidth = 279;
    static constexpr int kDesignHeight = 84;
    static constexpr int kMinLength = 7;
    static constexpr int kMaxLength = 16;

    explicit THeadSNForm(AppContext& context, QWidget* parent = nullptr);

    QLineEdit* edtSN = nullptr;
    QPushButton* btnOK = nullptr;
    QTimer* tmrEnBtn = nullptr;

public slots:
    void FormCreate();
    void FormShow();
    void btnOKClick();
    void tmrEnBtnTimer();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    // HeadSNError, then OK disabled and the entry emptied.
    void RefuseEntry();

    AppContext& m_context;
};

}  // namespace ps
