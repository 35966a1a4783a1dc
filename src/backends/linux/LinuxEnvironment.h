#pragma once

#include "platform/Environment.h"

namespace ps {

// The language comes from PRINTER_SETTINGS_LANG (CN, CHT, EN or JP) when set, otherwise from
// the locale (LC_ALL, LC_MESSAGES, LANG). The temporary folder is $XDG_RUNTIME_DIR, or a
// folder of our own under $TMPDIR (or /tmp) that only this user may enter.
class LinuxEnvironment : public Environment {
public:
    std::uint16_t SystemLanguageId() const override;
    QString TempPath() const override;
};

}  // namespace ps
