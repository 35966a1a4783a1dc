// The INI reader on any bytes: every encoding it recognises, its section and key index, values
// and integers.

#include "FuzzCheck.h"

#include "menu/IniFile.h"

#include <QList>
#include <QString>

using namespace ps;

namespace {

QByteArray Utf16LeWithBom(const QString& text) {
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

// ASCII letters in the other case: the reader must not tell the names apart.
QString SwapAsciiCase(QStringView text) {
    QString out = text.toString();
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z')
            c = QChar(static_cast<char16_t>(u - 32));
        else if (u >= u'A' && u <= u'Z')
            c = QChar(static_cast<char16_t>(u + 32));
    }
    return out;
}

void CheckInteger(QStringView text) {
    const std::optional<std::int32_t> value = ParseInteger(text);
    if (!value) return;
    // Whatever spelling was read, the number reads back from its decimal and "$" spellings.
    FUZZ_CHECK(ParseInteger(QString::number(*value)) == value);
    FUZZ_CHECK(ParseInteger(QStringLiteral("$") + QString::number(static_cast<std::uint32_t>(*value), 16)) == value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = IniFile::DecodeText(bytes);

    // The decoded text, written again as UTF-16 LE or UTF-8 with a byte-order mark, reads back
    // unchanged (a leading U+FEFF would be taken for a second mark).
    if (!text.startsWith(QChar(0xFEFF))) {
        FUZZ_CHECK(IniFile::DecodeText(Utf16LeWithBom(text)) == text);
        if (!text.contains(QChar(QChar::ReplacementCharacter)) && text.isValidUtf16())
            FUZZ_CHECK(IniFile::DecodeText(QByteArray("\xEF\xBB\xBF") + text.toUtf8()) == text);
    }

    const IniFile ini = IniFile::FromText(text);
    // Every section header and key line of the text, as the reader is meant to see them.
    QString section;
    bool inSection = false;  // lines before the first header belong to no section
    int lines = 0;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (++lines > 400) break;  // enough to cover the index; keeps long inputs fast
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            qsizetype close = line.indexOf(QLatin1Char(']'));
            if (close < 0) close = line.size();
            section = line.sliced(1, close - 1).trimmed().toString();
            inSection = true;
            FUZZ_CHECK(ini.SectionExists(section));
            FUZZ_CHECK(ini.SectionExists(SwapAsciiCase(section)));
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || line.startsWith(QLatin1Char(';')) || !inSection) continue;
        const QString key = line.first(eq).trimmed().toString();
        FUZZ_CHECK(ini.ValueExists(section, key));
        const QString value = ini.ReadString(section, key, QStringLiteral("\x01missing"));
        FUZZ_CHECK(value != QStringLiteral("\x01missing"));
        FUZZ_CHECK(value.size() <= kMaxIniValueLength);
        FUZZ_CHECK(ini.ReadString(SwapAsciiCase(section), SwapAsciiCase(key), {}) == value);
        FUZZ_CHECK(ini.ReadInteger(section, key, -7) == ParseInteger(value).value_or(-7));
        FUZZ_CHECK(ini.ReadBool(section, key, false) == (ParseInteger(value).value_or(0) != 0));
        CheckInteger(value);
        if (lines % 64 == 0) (void)ini.ReadDateTime(section, key, 0.0);  // slow: a sample is enough
    }
    CheckInteger(text.left(64));
    return 0;
}
