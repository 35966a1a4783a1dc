#pragma once

#include <QString>
#include <QVariant>

#include <initializer_list>
#include <optional>

namespace ps {

// The program's formatted texts use the printf-like directives %s, %d, %u, %x, %X and %f with
// an optional '-' flag, width and precision ("%.2X", " %.2x ", "%d", "\t ( %.2fmm )").
// A directive without a matching argument is copied as it stands; "%%" gives "%".
QString FormatText(QStringView format, std::initializer_list<QVariant> args);

// The conversion letters of the format's directives in order ("%-5s is %.2X%%" gives "sX"), so
// that a caller can see which arguments a text from a file wants before filling it. nullopt
// when a '%' starts nothing FormatText fills (a lone "%", "%q").
std::optional<QString> FormatDirectives(QStringView format);

}  // namespace ps
