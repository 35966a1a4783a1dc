#pragma once

// Writing one menu item's value the way the option dialog writes it: the enter command, the
// item's set command with the value bytes, the tail and the save command in one write through
// the driver data channel, a pause of SleepBeforeRead, then the value read back through the
// same channel. The windows and the command-line tools share it.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace ps {

struct AppContext;
struct TSettingItem;

// The set command's byte buffer.
inline constexpr int kMaxSetCommandBytes = 66;

// The bytes of the item's set command with this value; a text for the user (empty when the
// command can be sent) when the value does not fit the item's width, the menu's command text
// is not hexadecimal or the command is longer than the buffer. Nothing is sent.
QString PrepareItemSetCommand(const AppContext& context, const TSettingItem& item, std::int32_t value,
                              QByteArray& command);

struct ItemWriteResult {
    bool written = false;     // the driver took the set command
    bool read = false;        // the read-back brought a reply
    std::int32_t readBack = 0;  // the value read back (when read)
    QString readError;        // the read command's text is not hexadecimal
};

// Sends the prepared command to the context's printer and reads back the item of that page and
// index, as one exchange. A reply without a value leaves readBack at readBackStart (the read
// route's in/out value).
ItemWriteResult WriteItemAndReadBack(AppContext& context, std::uint8_t page, std::int32_t index, const QByteArray& command,
                                     std::int32_t readBackStart);

}  // namespace ps
