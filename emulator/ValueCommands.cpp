// Item values: setting mode (05 01), save (05 02), value reads of one or many items (05 03)
// and the items' own set commands.
//
// Read: 05 03, count, that many id bytes. Reply: 05 03, entry count, entries of id, value
// length L (the item's width) and L value bytes. Ids the printer does not know get no entry.

#include "emulator/ByteCodec.h"
#include "emulator/CommandContext.h"

#include <algorithm>

namespace ps::emu {

namespace {

// The count byte is only a request: it is cut down to the bytes that really follow, so 05 03 04 4E
// 10 asks for four ids but yields two. Id bytes beyond the count are ignored, and an id given
// twice gets two entries.
void ReadValues(QByteArrayView body, CommandContext& ctx) {
    const qsizetype available = std::max<qsizetype>(body.size() - 3, 0);
    const qsizetype asked = std::min<qsizetype>(std::max(ByteAt(body, 2), 0), available);
    const QByteArrayView ids = asked > 0 ? body.sliced(3, asked) : QByteArrayView();
    // The length is passed because the third byte is a zero, where a plain C string would end. It
    // holds the place of the entry count until the loop has run.
    QByteArray reply("\x05\x03\x00", 3);
    int entries = 0;
    for (const char c : ids) {
        const auto id = static_cast<std::uint8_t>(c);
        const ItemDefinition* item = ctx.profile.items.FindById(id);
        if (!item || entries == 255 || ctx.faults.omitIds.contains(static_cast<char>(id))) continue;
        const auto it = ctx.state.values.find(id);
        // A stored value wins over the item's initial one.
        const std::int32_t value = it != ctx.state.values.end() ? it->second : item->initial;
        reply.append(static_cast<char>(id));
        reply.append(static_cast<char>(item->width));
        reply.append(EncodeItemValue(value, item->width));
        ++entries;
    }
    reply[2] = static_cast<char>(entries);
    ctx.note = QStringLiteral("read %1 of %2 ids").arg(entries).arg(ids.size());
    ctx.Reply(reply);
}

}  // namespace

// False means "not mine" and lets Dispatch try the next handler; that covers another first byte as
// well as an unknown second byte after 05.
bool HandleValueCommand(QByteArrayView body, CommandContext& ctx) {
    if (ByteAt(body, 0) != 0x05) return false;
    switch (ByteAt(body, 1)) {
        case 0x01:
            ctx.state.settingMode = true;
            ++ctx.state.enterCount;
            ctx.note = QStringLiteral("enter setting mode");
            return true;
        case 0x02:
            ctx.state.settingMode = false;
            ++ctx.state.saveCount;
            // Nothing is written here; HandleEvent saves the state file once the replies are
            // recorded, if a file is in use.
            ctx.persist = true;
            ctx.note = QStringLiteral("save settings");
            return true;
        case 0x03: ReadValues(body, ctx); return true;
        default: return false;
    }
}

bool HandleItemSet(QByteArrayView body, CommandContext& ctx) {
    const ItemDefinition* item = ctx.profile.items.FindBySetCommand(body);
    if (!item) return false;
    const QByteArrayView valueBytes = body.sliced(item->setHead.size());
    // Alignment with two value bytes carries a mode first: 02 05 stores the decoded 05 under mode
    // 2. Any other length takes the ordinary path below.
    if (item->kind == ItemKind::Alignment && valueBytes.size() == 2) {
        const auto mode = static_cast<std::uint8_t>(valueBytes[0]);
        const std::int32_t value = *DecodeItemValue(valueBytes.sliced(1));
        ctx.state.alignment[mode] = value;
        ctx.note = QStringLiteral("alignment mode %1 = %2").arg(mode).arg(value);
        return true;
    }
    const auto value = DecodeItemValue(valueBytes);
    // A value that cannot be decoded still counts as an understood command, but changes nothing.
    if (!value) {
        ctx.note = QStringLiteral("set of %1 with %2 value bytes ignored").arg(item->name).arg(valueBytes.size());
        return true;
    }
    if (ctx.faults.ignoreSets) {
        ctx.note = QStringLiteral("set %1 = %2 taken but not stored (fault)").arg(item->name).arg(*value);
        return true;
    }
    // An item without an id has no key in values, so its set shows up only in the note.
    if (item->id) ctx.state.values[*item->id] = *value;
    ctx.note = QStringLiteral("set %1 = %2").arg(item->name).arg(*value);
    return true;
}

}  // namespace ps::emu
