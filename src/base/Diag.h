#pragma once

// The diagnostic trace: a developer's aid. The delivered build compiles every operation to
// nothing. A developer build (CMake option PS_TRACE) writes one line per call to stderr, or to
// the file named by the environment variable PS_TRACE_FILE.

#include "TextFormat.h"

#include <QString>

namespace ps {

namespace diag_detail {
#ifdef PS_TRACE_ENABLED
inline constexpr bool kEnabled = true;
#else
inline constexpr bool kEnabled = false;
#endif
void Write(const char* kind, const QString& text, const QString& tag = {});
}  // namespace diag_detail

inline void DiagEnter(const QString& text) {
    if constexpr (diag_detail::kEnabled) diag_detail::Write("enter", text);
}
inline void DiagLeave(const QString& text) {
    if constexpr (diag_detail::kEnabled) diag_detail::Write("leave", text);
}
inline void DiagText(const QString& text) {
    if constexpr (diag_detail::kEnabled) diag_detail::Write("text", text);
}
inline void DiagFormat(const QString& format, std::initializer_list<QVariant> args) {
    if constexpr (diag_detail::kEnabled) diag_detail::Write("text", FormatText(format, args));
}
inline void DiagTagged(const QString& text, const QString& tag) {
    if constexpr (diag_detail::kEnabled) diag_detail::Write("tagged", text, tag);
}
inline void DiagFormatTagged(const QString& format, std::initializer_list<QVariant> args, const QString& tag) {
    if constexpr (diag_detail::kEnabled) diag_detail::Write("tagged", FormatText(format, args), tag);
}
inline void DiagWarning(const QString& text) {
    if constexpr (diag_detail::kEnabled) diag_detail::Write("warning", text);
}
inline void DiagError(const QString& text) {
    if constexpr (diag_detail::kEnabled) diag_detail::Write("error", text);
}
inline void DiagErrorFormat(const QString& format, std::initializer_list<QVariant> args) {
    if constexpr (diag_detail::kEnabled) diag_detail::Write("error", FormatText(format, args));
}

}  // namespace ps
