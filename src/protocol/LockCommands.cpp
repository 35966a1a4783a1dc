#include "protocol/LockCommands.h"

#include "protocol/Command.h"

namespace ps::lock {

QByteArray LockCommand(LockAction action) {
    switch (action) {
        case LockAction::ReleaseScreen: return StrideHexToBytes(QStringLiteral("1B 1D 1E 10 38 02 05 1E 1B 1D 1F"));
        case LockAction::ReleasePaperBox: return StrideHexToBytes(QStringLiteral("1B 1D 1E 10 38 01 04 1B 1D 1F"));
        case LockAction::EngagePaperBox: return StrideHexToBytes(QStringLiteral("1B 1D 1E 10 38 01 03 1B 1D 1F"));
    }
    return {};
}

}  // namespace ps::lock
