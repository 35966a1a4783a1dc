#pragma once

// The parts both counter dialogs lay out alike: a row of a counter group (the button that asks
// and the read-only field that shows the answer, in bold, page counts in blue) and the web
// address link under the explanation.

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace ps {

struct CounterRow {
    QPushButton* button = nullptr;
    QLineEdit* field = nullptr;
};

inline constexpr int kCounterRowHeight = 25;
inline constexpr int kCounterButtonWidth = 170;

// The row at top inside parent, as wide as parent allows; pageCount: the field shows a page count.
CounterRow AddCounterRow(QWidget* parent, const QString& buttonName, const QString& fieldName, int top,
                         bool pageCount);

// The link label (hand cursor, blue underlined text); SetWebText gives it its address.
QLabel* AddWebLabel(QWidget* parent);
void SetWebText(QLabel* label, const QString& address);

}  // namespace ps
