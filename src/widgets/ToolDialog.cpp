#include "widgets/ToolDialog.h"

#include <QShowEvent>

namespace ps {

ToolDialog::ToolDialog(QSize designedSize, QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {
    SetDesignedSize(designedSize);
}

void ToolDialog::SetDesignedSize(QSize designedSize) {
    m_designedSize = designedSize;
    // Fixed, so that no layout or window system picks another size.
    setFixedSize(designedSize);
}

void ToolDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

}  // namespace ps
