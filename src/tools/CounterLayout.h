#pragma once

// The parts both counter dialogs lay out and fill alike: a row of a counter group (the button
// that asks and the read-only field that shows the answer, in bold, page counts in blue), the
// explanation group with the web address link under it, and the item's texts on show.

#include <QString>

class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace ps {

struct AppContext;
struct TSettingItem;

struct CounterRow {
    QPushButton* button = nullptr;
    QLineEdit* field = nullptr;
};

inline constexpr int kCounterRowHeight = 25;
inline constexpr int kCounterButtonWidth = 170;

// The row at top inside parent, as wide as parent allows; pageCount: the field shows a page count.
CounterRow AddCounterRow(QWidget* parent, const QString& buttonName, const QString& fieldName, int top, bool pageCount);

// The link label (hand cursor, blue underlined text); SetWebText gives it its address.
QLabel* AddWebLabel(QWidget* parent);
void SetWebText(QLabel* label, const QString& address);

// The group grp1 filling panel: the explanation lblInfo and the link lblWeb at its foot.
struct ExplanationGroup {
    QGroupBox* group = nullptr;
    QLabel* info = nullptr;
    QLabel* web = nullptr;
};
ExplanationGroup AddExplanationGroup(QWidget* panel);

// On show: the link only for the maker's own printers, and the current item's explanation in
// the group and its title as the caption. False (item untouched) when the menu has no such item.
bool ShowCounterItem(const AppContext& context, QDialog& dialog, const ExplanationGroup& explanation,
                     TSettingItem& item);

}  // namespace ps
