#pragma once

#include <QByteArray>
#include <QStringView>

#include <cstdint>

namespace ps {

// The cleaning parser with skipping: blanks and tabs removed, each pair of hexadecimal digits
// one byte, a pair that is not hexadecimal skipped, a last odd digit ignored. With
// bVisibleConv, bytes below 32 or above 126 become '.' (for showing replies as text).
QByteArray HexString2AnsiString(QStringView strHexString, bool bVisibleConv);

// First offset at which the size1 bytes of pSub stand in the size2 bytes of pMem, or -1.
std::int32_t FindMem(const char* pSub, const char* pMem, std::int32_t size1, std::int32_t size2);

// Value of one hexadecimal digit, or -1.
inline int HexDigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

}  // namespace ps
