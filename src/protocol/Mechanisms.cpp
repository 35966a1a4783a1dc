#include "protocol/Mechanisms.h"

#include "menu/Scheme.h"

#include <array>

namespace ps {

namespace {

using enum AlignmentModes;
using enum ModeOrder;
using Command = NozzleCheckCommand;
using File = NozzleCheckFile;

// What a row leaves out is what any other mechanism does (Mechanism's defaults). A300 is asked
// for the serial number at the start too: its finish sends the number, so it must be able to
// enter one.
constexpr std::array<Mechanism, 10> kKnown{{
    {.code = "A100",
     .alignment = {.modes = ThreeBoxes, .readOrder = Ascending, .patternOrder = Ascending},
     .headSerialAtStart = true,
     .headSerialAtFinish = true,
     .nozzleCheck = {.file = File::A100Second, .settleMs = 8000, .command = Command::Common, .feedMs = 5000}},
    {.code = "A110",
     .alignment = {.modes = ThreeBoxes, .readOrder = Ascending, .patternOrder = Ascending},
     .headSerialAtStart = true,
     .headSerialAtFinish = true,
     .cartridgePages = false,
     .nozzleCheck = {}},
    {.code = "A120",
     .alignment = {.modes = ModeList, .readOrder = Ascending, .patternOrder = Ascending, .positionIsValue = true},
     .feedPerDistance = true,
     .dryTimeAsPosition = true,
     .headSerialAtStart = true,
     .nozzleCheck = {.command = Command::A120}},
    {.code = "A200",
     .alignment = {.valueDoubled = true},
     .headSerialAtStart = true,
     .headSerialAtFinish = true,
     .nozzleCheck = {.file = File::A200, .settleMs = 7000, .command = Command::Common, .feedMs = 7000}},
    {.code = "A300",
     .alignment = {.patternOrder = Ascending},
     .headSerialAtStart = true,
     .headSerialAtFinish = true,
     .nozzleCheck = {}},
    {.code = "A400",
     .alignment = {.modes = ThreeBoxes, .valueDoubled = true},
     .headSerialAtStart = true,
     .cartridgePages = false,
     .nozzleCheck = {}},
    {.code = "A500",
     .alignment = {},
     .headSerialAtStart = true,
     .cartridgePages = false,
     .nozzleCheck = {.command = Command::Common}},
    {.code = "A600", .alignment = {.modes = TwoBoxes}, .nozzleCheck = {.file = File::A600}},
    {.code = "A700", .alignment = {}, .nozzleCheck = {.file = File::A700}},
    // The QV nozzle-check item prints an empty job; its print file is written but not printed.
    {.code = "QV", .alignment = {}, .nozzleCheck = {}},
}};

constexpr Mechanism kUnknown{};

const QLatin1String kNozzleCheckPrefix("Ink_Holecheck");

}  // namespace

std::span<const Mechanism> KnownMechanisms() {
    return kKnown;
}

const Mechanism& MechanismOf(QStringView code) {
    for (const Mechanism& mechanism : kKnown)
        if (code == QLatin1String(mechanism.code)) return mechanism;
    return kUnknown;
}

bool IsKnownMechanism(QStringView code) {
    return MechanismOf(code).code != nullptr;
}

const Mechanism& MenuMechanism(const TSchemeOptions2* menu) {
    return menu ? MechanismOf(menu->GlobalInfos().SettingCommand) : kUnknown;
}

const Mechanism& NozzleCheckMechanism(const QString& itemName) {
    if (!itemName.startsWith(kNozzleCheckPrefix)) return kUnknown;
    return MechanismOf(QStringView(itemName).sliced(kNozzleCheckPrefix.size()));
}

}  // namespace ps
