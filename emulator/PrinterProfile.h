#pragma once

// What kind of printer the emulator is: its items, its identity, its mechanism, the menu file
// it carries, how long its maintenance takes and how it starts out.

#include "emulator/ItemTable.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace ps::emu {

// Durations in milliseconds of the printer's timed work.
struct Timings {
    std::int64_t cleanMs = 20'000;         // 10 01: status 2A
    std::int64_t deepCleanMs = 45'000;     // 10 02: status 2A
    std::int64_t bearingCleanMs = 15'000;  // 10 06: status 2A
    std::int64_t headChangeMs = 30'000;    // finishing a head change: status 2C
    std::int64_t inkBoxChangeMs = 20'000;  // an ink-box change: status 2E
    std::int64_t printMs = 0;              // printing a page or pattern: status 1F
    std::int64_t restartMs = 3'000;        // 11 01 (restart to apply the clock): status 1F
    std::int64_t measureMs = 3'000;        // 00 1B (measure the page length): status 1F
};

struct PrinterProfile {
    ItemTable items;
    QString maker = QStringLiteral("Quillory");
    QString model = QStringLiteral("TX-300");
    QString serial = QStringLiteral("QY20240001");
    QString firmware = QStringLiteral("V1.20");
    // Mechanism code: A100, A110, A120, A200, A300, A400, A500, A600, ...
    QString mechanism = QStringLiteral("A100");
    // 1: the printer carries its menu file and serves it on the file request; 0: it has none.
    int menuVersion = 1;
    QByteArray menuFile;
    // The file request answers with the header frame alone and sends the image as a separate
    // transfer (else header and image travel in one reply).
    bool fileInSeparateTransfer = false;
    // Time between the header frame and the image in the separate form.
    std::int64_t fileTransferGapMs = 0;
    Timings timings;

    // Starting state (a state file overrides these).
    int inkLevelPercent = 100;
    std::uint32_t totalPages = 0;
    std::uint32_t cartridgePages = 0;
    bool inkBoxPresent = true;
    std::uint16_t passbookPageLength = 213;  // what a measurement finds, in 1/60 inch (90 mm)

    bool IsMechanism(const char* code) const {
        return mechanism.compare(QLatin1String(code), Qt::CaseInsensitive) == 0;
    }
    // The menu file the printer serves (empty when it holds none).
    QByteArray ServedMenuFile() const { return menuVersion == 1 ? menuFile : QByteArray(); }
    // Adds the built-in items that the menu did not define.
    void AddBuiltInItems();
};

}  // namespace ps::emu
