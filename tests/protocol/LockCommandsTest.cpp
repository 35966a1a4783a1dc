/*
 * Checks the exact bytes LockCommand gives for each of three actions.
 */
#include "protocol/LockCommands.h"

#include <gtest/gtest.h>

#include <vector>

namespace ps::lock {
namespace {

QByteArray Hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

TEST(LockCommands, EachActionHasItsCommand) {
    struct Case {
        LockAction action;
        QByteArray bytes;
    };
    // The byte after 38 equals the number of bytes left before the tail: 02 for 05 1E, 01 for 04
    // or 03.
    const std::vector<Case> cases = {
        {LockAction::ReleaseScreen, Hex("1B 1D 1E 10 38 02 05 1E 1B 1D 1F")},
        {LockAction::ReleasePaperBox, Hex("1B 1D 1E 10 38 01 04 1B 1D 1F")},
        {LockAction::EngagePaperBox, Hex("1B 1D 1E 10 38 01 03 1B 1D 1F")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.action));
        // Hex text makes a failure readable byte by byte.
        EXPECT_EQ(LockCommand(c.action).toHex(' '), c.bytes.toHex(' '));
    }
}

}  // namespace
}  // namespace ps::lock
