#pragma once

// The printer's settable items: what the menu file tells about each one (the id byte of its
// read command, the head of its set command, the width of its value) plus the printer's own
// built-in items that the tool dialogs address with fixed commands (black mark, card group).

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace ps::emu {

enum class ItemKind {
    Ordinary,
    // Print alignment: its set command carries a print-mode byte before the value.
    Alignment,
};

struct ItemDefinition {
    std::optional<std::uint8_t> id;  // the id byte in page reads and replies
    QByteArray setHead;              // set command after 1B 1D 1E, without value bytes (e.g. 04 22)
    int width = 1;                   // value bytes: 1, 2 or 3
    std::int32_t initial = 0;
    ItemKind kind = ItemKind::Ordinary;
    QString name;
};

class ItemTable {
public:
    // Adds an item unless its id is already known; a set head that an earlier item owns stays
    // with that item (the first source wins, so the menu's items are added before the
    // built-in ones). Returns whether it was added.
    bool Add(const ItemDefinition& item);

    const ItemDefinition* FindById(std::uint8_t id) const;
    // The item whose set head starts the frame body, the longest head winning.
    const ItemDefinition* FindBySetCommand(QByteArrayView frameBody) const;

    const QList<ItemDefinition>& Items() const { return m_items; }

    // Black mark (24 on/off, 4F mode, 50 page-length lock) and card group (4B top of form,
    // 0A left margin, 0F copy mode, 4D page length, 19 custom page length, 4E measured page
    // length, read only).
    static QList<ItemDefinition> BuiltInItems();

private:
    QList<ItemDefinition> m_items;
};

}  // namespace ps::emu
