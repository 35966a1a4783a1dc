#pragma once

// A label whose text may be too long for it: cut with an ellipsis, the whole text goes to its
// tooltip and to its accessible name, so that a screen reader reads what the label means.

#include <QString>

class QLabel;

namespace ps {

// Shows text in label, cut to width; a text that fits clears the tooltip and accessible name.
void SetElidedText(QLabel* label, const QString& text, int width);

}  // namespace ps
