/*
 * Measures with the label's own font, so the font must be set before the call.
 */
#include "widgets/ElidedLabel.h"

#include <QFontMetrics>
#include <QLabel>

namespace ps {

void SetElidedText(QLabel* label, const QString& text, int width) {
    const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, width);
    // elidedText returns a fitting text unchanged, so any difference means a cut.
    const bool cut = shown != text;
    label->setText(shown);
    label->setToolTip(cut ? text : QString());
    label->setAccessibleName(cut ? text : QString());
}

}  // namespace ps
