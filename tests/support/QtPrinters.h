#pragma once

// GoogleTest prints Qt texts and text lists readably in failure messages.

#include <QString>
#include <QStringList>

#include <ostream>

namespace ps {

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}

}  // namespace ps
