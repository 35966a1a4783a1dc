#pragma once

// What the two counter dialogs share: the Close button at the foot, the page group with the
// total's row at the top, the explanation with the web link under it, their common texts, and
// closing (not during an exchange). Each dialog adds its own rows and queries.

#include "widgets/ToolDialog.h"

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ps {

struct AppContext;
struct TSettingItem;

class CounterDialog : public ToolDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 400;
    static constexpr int kClientHeight = 250;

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
    void btnCloseClick();
    void lblWebClick();
    // Escape and the window's close button answer like Close.
    void reject() override;

protected:
    CounterDialog(AppContext& context, const QString& objectName, QWidget* parent);

    static constexpr int kMargin = 8;
    static constexpr int kButtonWidth = 80;
    static constexpr int kButtonHeight = 25;
    static constexpr int kBottomPanelHeight = 41;

    // The caption, the group titles and the buttons' texts both dialogs have.
    void SetCommonTexts();
    // On show: the link only for the maker's own printers, the current item's explanation and
    // its title as the caption. False (item untouched) when the menu has no such item.
    bool ShowItem(TSettingItem& item);
    // The menu's web address on the link.
    void ShowWebAddress();

    AppContext& m_context;
};

}  // namespace ps
