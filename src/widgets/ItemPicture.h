#pragma once

// Item pictures: the 46 x 38 pictures of the main view's item buttons and of its mode button,
// plus the application icon. The pictures are SVG drawings in the program's Qt resources
// (":/pictures/items/NAME.svg"); names are looked up without regard to case.
//
// Rendering needs a QGuiApplication (QPixmap); the look-up itself does not.

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace ps {

// Width and height of every item picture, in pixels.
inline constexpr int kItemPictureWidth = 46;
inline constexpr int kItemPictureHeight = 38;

// The picture that stands in for a missing one.
inline constexpr const char* kFallbackItemPicture = "100_Settings";

// The picture named `name` (case ignored), rendered at 46 x 38 on a transparent background.
// An unknown name gives a null pixmap and *found = false.
QPixmap LoadItemPicture(const QString& name, bool* found = nullptr);

// The picture named `name`, or the "100_Settings" picture when there is none by that name;
// *usedFallback (when given) tells which. This is what the main view's buttons show.
QPixmap LoadItemPictureOrFallback(const QString& name, bool* usedFallback = nullptr);

// Whether a picture of that name exists (case ignored); needs no QGuiApplication.
bool HasItemPicture(const QString& name);

// The names of all item pictures as they are stored (upper case), sorted.
QStringList ItemPictureNames();

// The application icon, rendered at the usual icon sizes.
QIcon ApplicationIcon();

}  // namespace ps
