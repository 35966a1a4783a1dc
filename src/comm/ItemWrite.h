#pragma once

// Writing a value and confirming it: one menu item's value the way the option dialog writes it
// (the enter command, the item's set command with the value bytes, the tail and the save command
// in one write through the driver data channel, a pause of SleepBeforeRead, then the value read
// back through the same channel), and the same comparison for the tools' writes. The windows and
// the command line share it.

#include "comm/PrinterAnswer.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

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

// The write, the pause and the read-back as one exchange (nothing else starts meanwhile), and
// the comparison of what the printer holds with what was written: the one rule for every
// window and the command line. A read-back that fails while the menu says values cannot be read
// back (AffirmReadDisable) is NotConfirmable; any other failed read-back is Unconfirmed.
WriteCheck WriteAndConfirm(AppContext& context, const std::function<Delivery()>& write, std::int32_t pauseMs,
                           const std::function<PrinterAnswer<std::int32_t>()>& readBack, std::int32_t wanted);

// The comparison alone, for a write whose read-back came another way (a batch's page read): what
// the printer holds after a delivered write, against what was written.
WriteCheck CheckHeld(const AppContext& context, const PrinterAnswer<std::int32_t>& held, std::int32_t wanted);

// An item's prepared set command to the context's printer through the driver data channel,
// SleepBeforeRead, and the item of that page and index read back through the same channel.
WriteCheck WriteItemAndConfirm(AppContext& context, std::uint8_t page, std::int32_t index, const QByteArray& command,
                               std::int32_t wanted);

}  // namespace ps
