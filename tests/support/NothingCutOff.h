#pragma once

// Checks that a form shows every caption whole: push buttons, radio buttons, one-line labels and
// group box titles as wide as their text needs (buttons apart and inside the form), and wrapped
// labels as tall as their text needs. For the forms' tests in every language.

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace ps::test {

inline void ExpectNothingCutOff(QWidget& dialog, const std::string& where) {
    // A push button's size hint has a least width of its own; its caption is what must fit.
    // The buttons stay apart and inside the form.
    QList<QRect> placed;
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (!button->isVisible()) continue;
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()) + 8, button->width())
            << where << " " << button->text().toStdString();
        const QRect inForm(button->mapTo(&dialog, QPoint(0, 0)), button->size());
        EXPECT_TRUE(dialog.rect().contains(inForm)) << where << " " << button->text().toStdString();
        for (const QRect& other : placed) EXPECT_FALSE(other.intersects(inForm)) << where;
        placed.append(inForm);
    }
    for (QRadioButton* radio : dialog.findChildren<QRadioButton*>()) {
        if (!radio->isVisible()) continue;
        EXPECT_LE(radio->sizeHint().width(), radio->width()) << where << " " << radio->text().toStdString();
        EXPECT_LE(radio->sizeHint().height(), radio->height()) << where << " " << radio->text().toStdString();
    }
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (!label->isVisible() || label->wordWrap() || !label->pixmap().isNull()) continue;
        EXPECT_LE(label->sizeHint().width(), label->width()) << where << " " << label->text().toStdString();
    }
    for (QGroupBox* box : dialog.findChildren<QGroupBox*>()) {
        if (!box->isVisible()) continue;
        EXPECT_LE(box->fontMetrics().horizontalAdvance(box->title()) + 16, box->width()) << where;
    }
    // Wrapped texts fit their height.
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (!label->isVisible() || !label->wordWrap()) continue;
        EXPECT_LE(label->heightForWidth(label->width()), label->height())
            << where << " " << label->text().toStdString();
    }
}

}  // namespace ps::test
