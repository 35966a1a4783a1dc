#pragma once

#include <QString>
#include <QVariant>

#include <initializer_list>

namespace ps {

// The program's formatted texts use the printf-like directives %s, %d, %u, %x, %X and %f with
// an optional '-' flag, width and precision ("%.2X", " %.2x ", "%d", "\t ( %.2fmm )").
// A directive without a matching argument is copied as it stands; "%%" gives "%".
QString FormatText(QStringView format, std::initializer_list<QVariant> args);

}  // namespace ps
