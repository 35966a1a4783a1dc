// Build tool: writes the six nozzle-check print files into the folder given on the command
// line. They are printer command data in the escape-sequence style of the maker's printers and
// go to the printer unchanged.
//
// The raster files (all but HoleCheckA700) print a staircase nozzle-check pattern: in every
// band of 48 rows, nozzle k draws a short line of 24 columns at step k of the staircase, so a
// clogged nozzle shows as a gap in the stairs. Bands use bit-image mode 72 (ESC * 72: 48 dots
// high, 360 x 360 dpi, 6 bytes a column, no two adjacent dots in one pass), so every band is
// printed in two passes, the even columns and then the odd ones, each ended by a carriage
// return; ESC J 24 then feeds the paper by the band's height (24/180 inch = 48 rows).
//
// Each file has the size of the maker's original: after the whole bands, the rest is made up of
// blank passes (all-zero bit images, no paper feed) and a few carriage returns.
//
// HoleCheckA700 (106 bytes) is laid out as
//     1B 1D 1E 10 09 81 1B 1D 1F      nozzle-check command                  9
//     0D 0A 0D 0A 0D 0A               feed: three lines                     6
//     1B 1D 1E <76 characters> 1B 1D 1F  framed text line                  82
//     0D 0A 0D 0A 0D 0A               feed: three lines                     6
//     0C                              form feed                             1
//     1B 40                           reset                                 2
// where the text line is "--  PRINTER HEAD HOLE TEST    END --" between 20 blanks on each side.

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using Bytes = std::string;

Bytes Of(std::initializer_list<int> values) {
    Bytes bytes;
    for (const int v : values) bytes.push_back(static_cast<char>(v));
    return bytes;
}

const Bytes kReset = Of({0x1B, '@'});
// Unidirectional printing (the stairs of both directions would not line up) and a line
// spacing of one band.
const Bytes kPageSetUp = Of({0x1B, 'U', 1, 0x1B, '3', 24});
const Bytes kTopMargin = Of({0x1B, 'J', 90, 0x1B, 'J', 90});  // one inch
const Bytes kNozzleCheck = Of({0x1B, 0x1D, 0x1E, 0x10, 0x09, 0x81, 0x1B, 0x1D, 0x1F});
// Head change mode off: the carriage is in its printing position before the pattern starts.
const Bytes kHeadChangeModeOff = Of({0x1B, 0x1D, 0x1E, 0x11, 0x13, 0x01, 0x1B, 0x1D, 0x1F});
const Bytes kFormFeed = Of({0x0C});
const Bytes kFeed = Of({0x0D, 0x0A, 0x0D, 0x0A, 0x0D, 0x0A});
const Bytes kFrameHead = Of({0x1B, 0x1D, 0x1E});
const Bytes kFrameTail = Of({0x1B, 0x1D, 0x1F});
const Bytes kCarriageReturn = Of({0x0D});
const Bytes kBandFeed = Of({0x1B, 'J', 24});

constexpr int kMode = 72;
constexpr int kBytesPerColumn = 6;
constexpr int kNozzles = 48;
constexpr int kLineColumns = 2880;  // 8 inches
constexpr int kStepColumns = 24;
constexpr int kStairColumns = kNozzles * kStepColumns;  // 1152
// Two staircases with a margin of 144 columns at both sides and 288 between them.
constexpr int kStairStarts[] = {144, 144 + kStairColumns + 288};

Bytes BitImageHead(int columns) {
    return Of({0x1B, '*', kMode, columns & 0xFF, columns >> 8});
}

// One pass over the band: the staircase's dots in the columns of the given parity.
Bytes PatternPass(int parity) {
    Bytes data(static_cast<std::size_t>(kLineColumns) * kBytesPerColumn, '\0');
    for (const int start : kStairStarts) {
        for (int nozzle = 0; nozzle < kNozzles; ++nozzle) {
            for (int c = 0; c < kStepColumns; ++c) {
                const int column = start + nozzle * kStepColumns + c;
                if (column % 2 != parity) continue;
                const std::size_t at = static_cast<std::size_t>(column) * kBytesPerColumn + static_cast<std::size_t>(nozzle / 8);
                data[at] = static_cast<char>(static_cast<unsigned char>(data[at]) | (0x80 >> (nozzle % 8)));
            }
        }
    }
    return BitImageHead(kLineColumns) + data + kCarriageReturn;
}

Bytes BlankPass(int columns) {
    return BitImageHead(columns) + Bytes(static_cast<std::size_t>(columns) * kBytesPerColumn, '\0') + kCarriageReturn;
}

// Exactly `size` bytes of raster: whole bands of the pattern, then blank passes and carriage
// returns for the rest.
Bytes Raster(std::size_t size) {
    const Bytes band = PatternPass(0) + PatternPass(1) + kBandFeed;
    Bytes raster;
    raster.reserve(size);
    while (size - raster.size() >= band.size()) raster += band;
    const std::size_t passOverhead = BlankPass(0).size();
    while (size - raster.size() >= passOverhead + kBytesPerColumn) {
        const std::size_t room = (size - raster.size() - passOverhead) / kBytesPerColumn;
        raster += BlankPass(static_cast<int>(room < kLineColumns ? room : kLineColumns));
    }
    raster += Bytes(size - raster.size(), '\r');
    return raster;
}

struct PrintFile {
    const char* name;
    std::size_t size;
    Bytes before;  // what comes before the raster
    Bytes after;   // what follows it
};

Bytes TextLine() {
    const Bytes blanks(20, ' ');
    return blanks + "--  PRINTER HEAD HOLE TEST    END --" + blanks;
}

bool Write(const std::string& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";

    const std::vector<PrintFile> rasterFiles = {
        {"HoleCheckA100", 1343751, kReset + kPageSetUp + kTopMargin, kNozzleCheck + kFormFeed},
        {"HoleCheckA100_2", 417388, kReset + kPageSetUp + kHeadChangeModeOff, {}},
        {"HoleCheckQV", 1437614, kReset + kPageSetUp, kNozzleCheck + kFormFeed},
        {"HoleCheckA600", 808825, kReset + kPageSetUp, kFormFeed + kReset},
        {"HoleCheckA200", 2184665, kReset + kHeadChangeModeOff + kPageSetUp, kFeed + kReset},
    };
    for (const PrintFile& f : rasterFiles) {
        const Bytes bytes = f.before + Raster(f.size - f.before.size() - f.after.size()) + f.after;
        if (bytes.size() != f.size || !Write(folder + f.name + ".prn", bytes)) {
            std::fprintf(stderr, "cannot write %s%s.prn\n", folder.c_str(), f.name);
            return 1;
        }
    }

    const Bytes a700 = kNozzleCheck + kFeed + kFrameHead + TextLine() + kFrameTail + kFeed + kFormFeed + kReset;
    if (a700.size() != 106 || !Write(folder + "HoleCheckA700.prn", a700)) {
        std::fprintf(stderr, "cannot write %sHoleCheckA700.prn\n", folder.c_str());
        return 1;
    }
    return 0;
}
