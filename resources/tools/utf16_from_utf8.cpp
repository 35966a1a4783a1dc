// Build tool: writes a UTF-8 text file as UTF-16 LE with a byte-order mark.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

// Decodes the whole input in memory before the output is opened, so invalid UTF-8 ends with status
// 1 and leaves an existing output file untouched.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s INPUT.utf8 OUTPUT.utf16\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string out = u"\uFEFF";
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // Continuation bytes that must follow this lead byte. A stray continuation byte or a lead
        // of 0xF8 and above gives -1; a sequence cut off by the end of the text fails the check
        // below.
        const int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) {
            std::fprintf(stderr, "%s: invalid UTF-8 at byte %zu\n", argv[1], i);
            return 1;
        }
        // The mask keeps the lead's payload bits: E2 82 AC starts as 2, then becomes 0x82 and
        // 0x20AC.
        char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((c & 0xC0) != 0x80) {
                std::fprintf(stderr, "%s: invalid UTF-8 at byte %zu\n", argv[1], i);
                return 1;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        i += static_cast<size_t>(extra) + 1;
        // Beyond 16 bits a surrogate pair is needed: 0x1F600 leaves 0xF600, giving D83D DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    for (char16_t u : out) {
        // Low byte first, whatever the host's byte order.
        const char bytes[2] = {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
        file.write(bytes, 2);
    }
    return file ? 0 : 1;
}
