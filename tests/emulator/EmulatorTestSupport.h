#pragma once

// Shared pieces of the emulator tests: hex literals, a small printer profile, a printer on a
// fake clock reached through the in-process port, the client's reading of page replies and
// zlib inflation.

#include "emulator/ByteCodec.h"
#include "emulator/Clock.h"
#include "emulator/InProcessPort.h"
#include "emulator/PrinterProfile.h"
#include "emulator/VirtualPrinter.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <memory>
#include <optional>

namespace ps::emu::test {

inline QByteArray Hex(const char* text) {
    const auto bytes = ParseHexText(QString::fromLatin1(text));
    if (!bytes) ADD_FAILURE() << "bad hex literal: " << text;
    return bytes.value_or(QByteArray());
}

inline int At(const QByteArray& bytes, qsizetype i) {
    return i >= 0 && i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : -1;
}

inline ItemDefinition Item(std::uint8_t id, const char* head, int width, std::int32_t initial,
                           ItemKind kind = ItemKind::Ordinary) {
    ItemDefinition s;
    s.id = id;
    s.setHead = Hex(head);
    s.width = width;
    s.initial = initial;
    s.kind = kind;
    s.name = QStringLiteral("item %1").arg(id, 2, 16, QLatin1Char('0'));
    return s;
}

// Items 30 (one byte), 31 (two bytes), 32 (three bytes, flags), 65 (print alignment, set head
// 11 02 01), then the printer's built-in items.
inline PrinterProfile TestProfile(const char* mechanism = "A100") {
    PrinterProfile p;
    p.mechanism = QLatin1String(mechanism);
    p.items.Add(Item(0x30, "01 30", 1, 3));
    p.items.Add(Item(0x31, "01 31", 2, 660));
    p.items.Add(Item(0x32, "01 32", 3, 0x800000));
    p.items.Add(Item(0x65, "11 02 01", 1, 0, ItemKind::Alignment));
    p.AddBuiltInItems();
    p.timings.cleanMs = 20'000;
    p.timings.deepCleanMs = 45'000;
    p.timings.bearingCleanMs = 15'000;
    p.timings.headChangeMs = 30'000;
    p.timings.inkBoxChangeMs = 20'000;
    p.timings.restartMs = 3'000;
    p.timings.measureMs = 3'000;
    return p;
}

// A printer on a fake clock with one in-process port.
struct EmulatorRig {
    explicit EmulatorRig(PrinterProfile profile = TestProfile())
        : printer(std::make_unique<VirtualPrinter>(std::move(profile), clock)),
          port(std::make_unique<InProcessPort>(*printer)) {}

    // Writes the bytes and returns one reply transfer (empty when none came within a second).
    QByteArray Exchange(const QByteArray& bytes, qsizetype max = 32768) {
        EXPECT_TRUE(port->Write(bytes));
        return port->Read(max, 1000).bytes;
    }
    QByteArray Exchange(const char* hex, qsizetype max = 32768) { return Exchange(Hex(hex), max); }
    void Send(const char* hex) { EXPECT_TRUE(port->Write(Hex(hex))); }
    std::uint8_t Status() const { return printer->StatusByte(); }

    FakeClock clock;
    std::unique_ptr<VirtualPrinter> printer;
    std::unique_ptr<InProcessPort> port;
};

struct PageEntry {
    int length = 0;
    QByteArray value;
};

// Reads a page reply the way the program does: prefix 1B 1D 1E 05 03 at the origin, count,
// entries of id, length, value; stops at a length other than 1, 2 or 3.
inline std::optional<std::map<std::uint8_t, PageEntry>> ReadPageReply(const QByteArray& reply) {
    const qsizetype origin = reply.indexOf(Hex("1B 1D 1E 05 03"));
    if (origin < 0) return std::nullopt;
    const QByteArray d = reply.mid(origin);
    if (d.size() <= 6) return std::map<std::uint8_t, PageEntry>{};
    std::map<std::uint8_t, PageEntry> entries;
    const int count = At(d, 5);
    qsizetype p = 6;
    for (int i = 0; i <= count && p + 1 < d.size(); ++i) {
        const int length = At(d, p + 1);
        if (length < 1 || length > 3 || p + 2 + length > d.size()) break;
        entries[static_cast<std::uint8_t>(At(d, p))] = {length, d.mid(p + 2, length)};
        p += 2 + length;
        if (p >= d.size() - 5) break;
    }
    return entries;
}

// Inflates a zlib stream into exactly expectedSize bytes; nullopt when zlib refuses it.
inline std::optional<QByteArray> Inflate(const QByteArray& packed, qsizetype expectedSize) {
    QByteArray out(expectedSize, '\0');
    uLongf outSize = static_cast<uLongf>(expectedSize);
    const int rc = uncompress(reinterpret_cast<Bytef*>(out.data()), &outSize,
                              reinterpret_cast<const Bytef*>(packed.constData()), static_cast<uLong>(packed.size()));
    if (rc != Z_OK || static_cast<qsizetype>(outSize) != expectedSize) return std::nullopt;
    return out;
}

}  // namespace ps::emu::test
