#pragma once

// The print mechanisms: what the dialogs and tool steps do differently by mechanism code, the
// menu's SettingCommand (and the tail of the nozzle-check items' names, "Ink_HolecheckA700").
// One row per code; a code the table does not know gets the row of any other mechanism. Every
// choice by mechanism code is made through this table and nowhere else: a new mechanism is a
// new row. Codes are compared exactly, case included.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <span>

namespace ps {

class TSchemeOptions2;

// The print modes the alignment dialog offers and how it shows them.
enum class AlignmentModes {
    Design,      // the form as designed
    ThreeBoxes,  // economy, normal ("NormalPrint2") and quality boxes, no result pattern
    TwoBoxes,    // economy and normal ("NormalPrint", LQ), no quality box, no result pattern
    ModeList,    // the list of six modes (300 to 2400 DPI, fine tuning) and the result pattern
};

// The mode codes of economy, normal and quality print: 00 01 02, or 03 02 01.
enum class ModeOrder { Ascending, Descending };

// The nozzle-check print files (dialogs/HoleCheckFiles), by the file a check prints.
enum class NozzleCheckFile { None, A100Second, A200, A600, A700 };

// The nozzle-check command: 10 09 81, or 10 09 00 (mechanism A120).
enum class NozzleCheckCommand { None, Common, A120 };

struct AlignmentTraits {
    AlignmentModes modes = AlignmentModes::Design;
    ModeOrder readOrder = ModeOrder::Descending;     // of the read (q) and of the set command's mode text
    ModeOrder patternOrder = ModeOrder::Descending;  // of the check pattern (p)
    bool valueDoubled = false;                       // the printer holds the value doubled (halved when read)
    // The slider positions are the values themselves (0 .. 12, 0 .. 16 for fine tuning); else
    // position 10 is value 0 and the item's rule gives the value of each position (0 .. 20).
    bool positionIsValue = false;
};

// What the nozzle-check item of the mechanism does: print the file, pause settleMs, send the
// command, pause feedMs and feed the page (each part only where given). A check with neither
// file nor command prints an empty job.
struct NozzleCheckSteps {
    NozzleCheckFile file = NozzleCheckFile::None;
    std::int64_t settleMs = 0;
    NozzleCheckCommand command = NozzleCheckCommand::None;
    std::int64_t feedMs = 0;  // 0: no form feed
    bool operator==(const NozzleCheckSteps&) const = default;
};

struct Mechanism {
    const char* code = nullptr;  // none on the row of an unknown code
    AlignmentTraits alignment;
    // The feed precision is kept per feed distance (0 .. 3), read from byte 7 without sign, on
    // a slider 0 .. 12; else one signed value from byte 6 on a slider -5 .. 5.
    bool feedPerDistance = false;
    // The ink drying time goes on the wire as the slider position in the high byte; else as
    // 10-millisecond units.
    bool dryTimeAsPosition = false;
    // The head change asks for the head serial number when the wizard starts, and sends it with
    // its finish.
    bool headSerialAtStart = false;
    bool headSerialAtFinish = false;
    // The two-ink counters ask the black cartridge's pages when the dialog opens.
    bool cartridgePages = true;
    NozzleCheckSteps nozzleCheck;
};

// The rows of the known codes, in code order.
std::span<const Mechanism> KnownMechanisms();
// The row of a code; the unknown code's row when the table has none.
const Mechanism& MechanismOf(QStringView code);
bool IsKnownMechanism(QStringView code);
// The row of the menu's SettingCommand; the unknown code's row without a menu.
const Mechanism& MenuMechanism(const TSchemeOptions2* menu);
// The row a nozzle-check item's name ("Ink_Holecheck" and the code) names; the unknown code's
// row for any other name.
const Mechanism& NozzleCheckMechanism(const QString& itemName);

}  // namespace ps
