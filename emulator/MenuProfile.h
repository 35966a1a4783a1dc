#pragma once

// Teaches the emulator a printer's items from a menu file (the same file the program reads):
// the id byte of each item's GetInstruction, the head of its SetInstruction and its value
// width. The file's bytes become the menu the printer serves on the file request.

#include "emulator/PrinterProfile.h"

#include <QString>

namespace ps::emu {

struct MenuFacts {
    QString settingCommand;  // the menu's mechanism code
    int menuVersion = 0;
    int itemCount = 0;  // items that became printer items
};

class MenuProfile {
public:
    static constexpr qint64 kMaxMenuFileSize = 4 * 1024 * 1024;

    // Reads the menu file into profile (items added before any built-in ones; the file's
    // bytes kept as the served menu). False with an error text when the file cannot be read or
    // its rules cannot be parsed.
    static bool Load(const QString& path, PrinterProfile& profile, MenuFacts* facts = nullptr,
                     QString* error = nullptr);
};

}  // namespace ps::emu
