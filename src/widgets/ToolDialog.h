#pragma once

// The frame every tool and sub-dialog shares: a window of its designed size that the user
// cannot resize, and FormShow run each time the program shows it (not when the window system
// merely restores it after a minimise).

#include <QDialog>
#include <QSize>

class QShowEvent;

namespace ps {

class ToolDialog : public QDialog {
    Q_OBJECT

public:
    // A dialog frame without a sizing border.
    static constexpr Qt::WindowFlags kFixedFlags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;
    // The same with title, system menu and close box, kept above the main view.
    static constexpr Qt::WindowFlags kFixedOnTopFlags = kFixedFlags | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                        Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint;

    // The client size the window has whenever it is shown.
    QSize DesignedSize() const { return m_designedSize; }

public slots:
    // What the dialog does each time the program shows it; nothing unless it says.
    virtual void FormShow() {}

protected:
    ToolDialog(QSize designedSize, QWidget* parent, Qt::WindowFlags flags = {});
    // For a dialog whose size follows what it shows.
    void SetDesignedSize(QSize designedSize);
    void showEvent(QShowEvent* event) override;

private:
    QSize m_designedSize;
};

}  // namespace ps
