#pragma once

// The about box: the program's picture, name, version and the maker's line.

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace ps {

class TAboutBox : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDesignWidth = 239;
    static constexpr int kDesignHeight = 178;

    // parent: the main window, on which the box is centred.
    explicit TAboutBox(QWidget* parent = nullptr);

    QFrame* Panel1 = nullptr;
    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* Copyright = nullptr;
    QPushButton* OKButton = nullptr;
};

}  // namespace ps
