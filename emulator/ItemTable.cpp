/*
 * Keeps the items in the order added and finds them by id or by set command. Add keeps ids and
 * non-empty set heads unique, and both lookups rely on that. They return pointers into the list,
 * so a later Add can invalidate them.
 */
#include "emulator/ItemTable.h"

namespace ps::emu {

bool ItemTable::Add(const ItemDefinition& item) {
    if (item.width < 1 || item.width > 3) return false;
    if (item.id && FindById(*item.id)) return false;
    ItemDefinition added = item;
    // A set head that an earlier item already owns stays with that item; this one keeps its id.
    for (const ItemDefinition& known : m_items)
        if (!added.setHead.isEmpty() && known.setHead == added.setHead) added.setHead.clear();
    // An item left with neither id nor set head could never be found, so it is refused.
    if (!added.id && added.setHead.isEmpty()) return false;
    m_items.append(added);
    return true;
}

const ItemDefinition* ItemTable::FindById(std::uint8_t id) const {
    for (const ItemDefinition& item : m_items)
        if (item.id && *item.id == id) return &item;
    return nullptr;
}

const ItemDefinition* ItemTable::FindBySetCommand(QByteArrayView frameBody) const {
    const ItemDefinition* best = nullptr;
    for (const ItemDefinition& item : m_items) {
        // Every frame starts with an empty head, so items without one must be skipped.
        if (item.setHead.isEmpty() || !frameBody.startsWith(item.setHead)) continue;
        // With heads 04 and 04 22, the body 04 22 01 goes to 04 22. Two matching heads cannot be
        // equally long, since they would be the same.
        if (!best || item.setHead.size() > best->setHead.size()) best = &item;
    }
    return best;
}

QList<ItemDefinition> ItemTable::BuiltInItems() {
    const auto item = [](std::uint8_t id, QByteArray head, int width, std::int32_t initial, const char* name) {
        ItemDefinition s;
        s.id = id;
        s.setHead = std::move(head);
        s.width = width;
        s.initial = initial;
        s.name = QString::fromLatin1(name);
        return s;
    };
    // Heads are given with their length because some contain a zero byte, which would otherwise
    // end the string.
    return {
        item(0x24, QByteArray("\x02\x0C", 2), 1, 0, "BlackMark"),
        item(0x4F, QByteArray("\x04\x22", 2), 1, 0, "BlackMarkMode"),
        item(0x50, QByteArray("\x04\x25", 2), 1, 0, "BlackMarkPageLengthLock"),
        item(0x4B, QByteArray("\x04\x13", 2), 2, 0, "CardTopOfForm"),
        item(0x0A, QByteArray("\x00\x0B", 2), 1, 0, "CardLeftMargin"),
        item(0x0F, QByteArray("\x00\x10", 2), 1, 7, "CardCopyMode"),
        item(0x4D, QByteArray("\x00\x1A", 2), 2, 0, "CardPageLength"),
        item(0x19, QByteArray("\x00\x19", 2), 1, 0, "CardCustomPageLength"),
        item(0x4E, QByteArray(), 2, 0, "MeasuredPageLength"),
    };
}

}  // namespace ps::emu
