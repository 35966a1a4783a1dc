#pragma once

// The selected entry of a list box as the dialogs read it.

#include <QList>
#include <QListWidget>

namespace ps {

// The row of the list's selected entry, or -1 when nothing is selected (the current row alone
// does not count: it may stay after the selection is cleared).
inline int SelectedRow(const QListWidget* list) {
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

}  // namespace ps
