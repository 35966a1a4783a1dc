#pragma once

#include <QString>

#include <cstdint>

namespace ps {

// Facts about the machine and the user that the program asks the operating system for.
class Environment {
public:
    virtual ~Environment() = default;
    // The user's language as a Windows language id (0x0409 English, 0x0804 simplified
    // Chinese, ...), which chooses the program language.
    virtual std::uint16_t SystemLanguageId() const = 0;
    // A folder that belongs to this user alone (mode 0700), ending with '/'. Empty when none
    // can be made.
    virtual QString TempPath() const = 0;
};

// Windows language id for a locale name such as "zh_TW.UTF-8", "ja_JP" or "en_US".
std::uint16_t LanguageIdFromLocaleName(const QString& localeName);

}  // namespace ps
