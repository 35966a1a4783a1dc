/*
 * Builds a menu model on the built-in texts of one language and feeds it settings from strings, so
 * a test needs no menu file on disk.
 */
#pragma once

#include "menu/GlobalString.h"
#include "menu/IniFile.h"
#include "menu/Scheme.h"

#include <memory>

namespace ps::test {

// A menu model in a chosen language.
struct MenuFixture {
    explicit MenuFixture(TProgramLanguage language = TProgramLanguage::plEN)
        : messages(TGlobalString::BuiltIn(language)), menu(std::make_unique<TSchemeOptions2>(messages)) {}

    void LoadMenuText(const QString& text) {
        const IniFile ini = IniFile::FromText(text);
        menu->LoadSettings(&ini);
    }
    void LoadDriverText(const QString& text) {
        const IniFile ini = IniFile::FromText(text);
        menu->LoadDriverSettings(&ini);
    }
    TSettingItem Item(std::uint8_t page, int index) const {
        TSettingItem item;
        menu->GetItem(page, index, item);
        return item;
    }

    // Must stay declared before menu: members are built in declaration order, and menu's
    // constructor is given messages.
    TGlobalString messages;
    std::unique_ptr<TSchemeOptions2> menu;
};

}  // namespace ps::test
