#pragma once

// What every fuzz target shares. FUZZ_CHECK stops the run when an invariant does not hold, so
// that libFuzzer and the corpus replay both report it as a crash with the failed condition.
// FuzzInput hands out the input piece by piece; a piece asked for past the end is empty.

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                             \
    do {                                                                                                  \
        if (!(condition)) {                                                                               \
            std::fprintf(stderr, "%s:%d: invariant does not hold: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                                 \
        }                                                                                                 \
    } while (0)

namespace ps::fuzz {

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size)
        : m_bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)) {}

    std::uint8_t Byte() {
        if (m_pos >= m_bytes.size()) return 0;
        return static_cast<std::uint8_t>(m_bytes[m_pos++]);
    }
    std::int32_t Int32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
        return static_cast<std::int32_t>(v);
    }
    // Up to the next line feed (not included), or the rest.
    QByteArrayView Line() {
        const QByteArrayView rest = Rest();
        const qsizetype end = rest.indexOf('\n');
        const qsizetype length = end < 0 ? rest.size() : end;
        m_pos += end < 0 ? length : length + 1;
        return rest.first(length);
    }
    QByteArrayView Rest() const { return m_bytes.sliced(m_pos); }
    QByteArrayView All() const { return m_bytes; }

private:
    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
};

}  // namespace ps::fuzz
