/*
 * Turns hexadecimal text into bytes and searches for one byte sequence inside another.
 */
#include "menu/HexText.h"

#include <QString>

#include <cstring>

namespace ps {

// "41 zz 0A 5" becomes the digits 41zz0A5, so three pairs: 41 gives 'A', zz is skipped, 0A gives a
// line feed or, with bVisibleConv, '.', and the 5 is left over.
QByteArray HexString2AnsiString(QStringView strHexString, bool bVisibleConv) {
    QString digits;
    digits.reserve(strHexString.size());
    for (QChar c : strHexString)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) digits += c;

    QByteArray result;
    const qsizetype n = digits.size() / 2;
    result.reserve(n);
    for (qsizetype k = 0; k < n; ++k) {
        const int hi = HexDigitValue(digits[2 * k].unicode());
        const int lo = HexDigitValue(digits[2 * k + 1].unicode());
        if (hi < 0 || lo < 0) continue;
        int value = hi * 16 + lo;
        if (bVisibleConv && (value < 32 || value > 126)) value = '.';
        result.append(static_cast<char>(value));
    }
    return result;
}

std::int32_t FindMem(const char* pSub, const char* pMem, std::int32_t size1, std::int32_t size2) {
    if (size2 <= 0 || size1 < 0 || pMem == nullptr) return -1;
    if (size1 > 0 && pSub == nullptr) return -1;
    // The sum is formed in 64 bits, so large sizes cannot overflow it.
    for (std::int32_t i = 0; static_cast<std::int64_t>(i) + size1 <= size2; ++i)
        if (std::memcmp(pMem + i, pSub, static_cast<size_t>(size1)) == 0) return i;
    return -1;
}

}  // namespace ps
