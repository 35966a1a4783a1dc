#pragma once

// Action and wizard step pictures of the ink maintenance items: the 350 x 240 picture that the
// option dialog shows for an action item ("Img_" + the item's name without "Ink_") and the
// pictures of the head and ink-box change wizards (key + step number, "ChangeheadB7"). They are
// SVG drawings in the program's Qt resources (":/pictures/actions/NAME.svg"); names are looked
// up without regard to case.
//
// Rendering needs a QGuiApplication (QPixmap); the look-up itself does not.

#include <QPixmap>
#include <QString>
#include <QStringList>

namespace ps {

// Width and height of every action and step picture, in pixels.
inline constexpr int kActionPictureWidth = 350;
inline constexpr int kActionPictureHeight = 240;

// The picture named `name` (case ignored), rendered at 350 x 240. For a name without a picture
// the result is a placeholder of the same size (a framed light area with a "missing picture"
// symbol and the name written in it) and *found = false, so that a page never loses its layout.
QPixmap LoadActionPicture(const QString& name, bool* found = nullptr);

// Whether a picture of that name exists (case ignored); needs no QGuiApplication.
bool HasActionPicture(const QString& name);

// The names of all action and step pictures as they are stored, sorted.
QStringList ActionPictureNames();

}  // namespace ps
