#include "menu/IniFile.h"

#include <QDateTime>
#include <QFile>
#include <QStringDecoder>

#include <cctype>

namespace ps {

std::optional<IniFile> IniFile::Open(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return FromBytes(file.readAll());
}

IniFile IniFile::FromBytes(const QByteArray& bytes) {
    return FromText(DecodeText(bytes));
}

IniFile IniFile::FromText(const QString& text) {
    IniFile ini;
    ini.m_text = text;
    ini.Parse();
    return ini;
}

namespace {

size_t FoldedHash(QStringView text, size_t seed) noexcept {
    size_t h = seed ^ 0x9E3779B97F4A7C15ull;
    for (QChar c : text) {
        char16_t u = c.unicode();
        if (u < 128) {
            if (u >= u'A' && u <= u'Z') u = static_cast<char16_t>(u + 32);
        } else {
            u = QChar::toCaseFolded(u);
        }
        h = (h ^ u) * 0x100000001B3ull;
    }
    return h;
}

}  // namespace

IniFile::Name::Name(QStringView name) : text(name), seed(QHashSeed::globalSeed()), hash(FoldedHash(name, seed)) {}

// Tables are seeded with the program's seed, for which the name holds its hash already.
size_t qHash(const IniFile::Name& name, size_t seed) noexcept {
    return seed == name.seed ? name.hash : FoldedHash(name.text, seed);
}

QString IniFile::DecodeText(const QByteArray& bytes) {
    const auto startsWith = [&bytes](std::initializer_list<unsigned char> bom) {
        if (bytes.size() < static_cast<qsizetype>(bom.size())) return false;
        qsizetype i = 0;
        for (unsigned char b : bom)
            if (static_cast<unsigned char>(bytes[i++]) != b) return false;
        return true;
    };
    if (startsWith({0xFF, 0xFE})) {
        QStringDecoder d(QStringDecoder::Utf16LE);
        return d.decode(QByteArrayView(bytes).sliced(2));
    }
    if (startsWith({0xFE, 0xFF})) {
        QStringDecoder d(QStringDecoder::Utf16BE);
        return d.decode(QByteArrayView(bytes).sliced(2));
    }
    if (startsWith({0xEF, 0xBB, 0xBF})) {
        QStringDecoder d(QStringDecoder::Utf8);
        return d.decode(QByteArrayView(bytes).sliced(3));
    }
    {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(bytes);
        if (!utf8.hasError()) return text;
    }
    QByteArray codepage = qgetenv("PRINTER_SETTINGS_CODEPAGE");
    if (codepage.isEmpty()) codepage = "GB18030";
    QStringDecoder legacy(codepage.constData());
    if (!legacy.isValid()) legacy = QStringDecoder(QStringDecoder::Latin1);
    return legacy.decode(bytes);
}

namespace {

// Trims white space from both ends; lines nearly always end in ASCII, which is checked here
// without a call into Qt.
QStringView Trimmed(QStringView text) {
    const auto plain = [](QChar c) { return c.unicode() > 32 && c.unicode() < 128; };
    if (text.isEmpty() || (plain(text.front()) && plain(text.back()))) return text;
    return text.trimmed();
}

constexpr qsizetype kEntriesOfASection = 24;
// Sections longer than this are looked up through an index rather than searched in order.
constexpr qsizetype kIndexedSectionLength = 64;

// The next line of text from pos (without its line break), trimmed; pos moves past it. Lines
// end with LF or CR LF; the search for the LF is Qt's vectorised one.
QStringView NextLine(QStringView text, qsizetype& pos) {
    const qsizetype begin = pos;
    qsizetype end = text.indexOf(QLatin1Char('\n'), begin);
    if (end < 0) end = text.size();
    pos = end + 1;
    return Trimmed(text.sliced(begin, end - begin));
}

}  // namespace

void IniFile::Parse() {
    const QStringView text(m_text);
    // The table only grows at a section header, so the pointer stays good until the next one.
    Section* current = nullptr;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const QStringView line = NextLine(text, pos);
        if (line.isEmpty() || line.front() == QLatin1Char(';')) continue;
        if (line.front() == QLatin1Char('[')) {
            qsizetype close = line.indexOf(QLatin1Char(']'));
            if (close < 0) close = line.size();
            current = &m_sections[Name{Trimmed(line.sliced(1, close - 1))}];
            // Room for a menu item's keys at once rather than a list grown five times.
            if (current->entries.capacity() == 0) current->entries.reserve(kEntriesOfASection);
            continue;
        }
        if (current == nullptr) continue;  // lines before the first section belong to none
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) continue;
        QStringView value = Trimmed(line.sliced(eq + 1));
        if (value.size() >= 2 && value.front() == value.back() &&
            (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))) {
            value = value.sliced(1, value.size() - 2);
        }
        current->entries.append({Trimmed(line.first(eq)), value.left(kMaxIniValueLength)});
    }
    for (Section& section : m_sections) {
        if (section.entries.size() <= kIndexedSectionLength) continue;
        section.index.reserve(section.entries.size());
        // From the end, so that a key's first entry is the one left in the index.
        for (qsizetype i = section.entries.size() - 1; i >= 0; --i)
            section.index.insert(Name{section.entries[i].key}, i);
    }
}

// Names are nearly always ASCII; those are compared here without a call into Qt.
bool SameName(QStringView a, QStringView b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y) continue;
        if (x >= 128 || y >= 128) return a.compare(b, Qt::CaseInsensitive) == 0;
        if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
        if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
        if (x != y) return false;
    }
    return true;
}

std::optional<QStringView> IniFile::Find(const QString& section, const QString& key) const {
    const Section* s = m_last.section;
    // The loader reads each section's keys through the same string: compared by address first.
    const bool sameAsLast =
        s != nullptr && ((m_last.name.constData() == section.constData() && m_last.name.size() == section.size()) ||
                         SameName(m_last.name, section));
    if (!sameAsLast) {
        const auto found = m_sections.constFind(Name{section});
        if (found == m_sections.cend()) return std::nullopt;
        // The table does not change after indexing, so the element stays where it is.
        s = &*found;
        m_last.section = s;
        m_last.name = section;
    }
    if (!s->index.isEmpty()) {
        const auto at = s->index.constFind(Name{key});
        if (at == s->index.cend()) return std::nullopt;
        return s->entries[*at].value;
    }
    for (const Entry& e : s->entries)
        if (e.key.size() == key.size() && SameName(e.key, key)) return e.value;
    return std::nullopt;
}

bool IniFile::SectionExists(const QString& section) const {
    return m_sections.contains(Name{section});
}

bool IniFile::ValueExists(const QString& section, const QString& key) const {
    return Find(section, key).has_value();
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    const std::optional<QStringView> v = Find(section, key);
    return v ? v->toString() : def;
}

std::int32_t IniFile::ReadInteger(const QString& section, const QString& key, std::int32_t def) const {
    const std::optional<QStringView> v = Find(section, key);
    if (!v) return def;
    return ParseInteger(*v).value_or(def);
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

namespace {

// The usual shapes (yyyy-MM-dd or yyyy/MM/dd, then " HH:mm", " HH:mm:ss" or, after '-' dates,
// "THH:mm:ss"), read without QDateTime's format parser, which costs a start of the program
// a millisecond. Anything else, and dates or times that do not exist, are left to that parser.
std::optional<double> DaysOfUsualShape(QStringView text) {
    const auto number = [text](qsizetype at, qsizetype digits) -> int {
        int value = 0;
        for (qsizetype i = at; i < at + digits; ++i) {
            if (i >= text.size() || text[i] < u'0' || text[i] > u'9') return -1;
            value = value * 10 + (text[i].unicode() - '0');
        }
        return value;
    };
    if (text.size() < 10) return std::nullopt;
    const QChar separator = text[4];
    if ((separator != u'-' && separator != u'/') || text[7] != separator) return std::nullopt;
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    QTime time(0, 0);
    if (text.size() > 10) {
        const bool letterT = text[10] == u'T';
        if ((text[10] != u' ' && !(letterT && separator == u'-')) || text.size() < 16 || text[13] != u':')
            return std::nullopt;
        const bool seconds = text.size() == 19 && text[16] == u':';
        if (!seconds && (text.size() != 16 || letterT)) return std::nullopt;
        time = QTime(number(11, 2), number(14, 2), seconds ? number(17, 2) : 0);
    }
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    return DateTimeToDays(QDateTime(date, time, Qt::UTC));  // no time zone to consult
}

}  // namespace

double IniFile::ReadDateTime(const QString& section, const QString& key, double def) const {
    const std::optional<QStringView> v = Find(section, key);
    if (!v) return def;
    if (const std::optional<double> days = DaysOfUsualShape(*v)) return *days;
    const QString text = v->toString();
    static const char* const kFormats[] = {"yyyy-MM-dd HH:mm:ss", "yyyy/MM/dd HH:mm:ss", "yyyy-MM-dd HH:mm",
                                           "yyyy/MM/dd HH:mm",    "yyyy-MM-dd",          "yyyy/MM/dd",
                                           "yyyy-MM-ddTHH:mm:ss"};
    for (const char* format : kFormats) {
        const QDateTime dt = QDateTime::fromString(text, QLatin1String(format));
        if (dt.isValid()) return DateTimeToDays(dt);
    }
    return def;
}

std::optional<std::int32_t> ParseInteger(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' ')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == QLatin1Char('0') &&
               (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    if (i >= text.size()) return std::nullopt;
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = text[i].isDigit() && text[i].unicode() < 128 ? text[i].digitValue()
                          : base == 16 && text[i].unicode() < 128 && std::isxdigit(text[i].unicode())
                              ? std::tolower(text[i].unicode()) - 'a' + 10
                              : -1;
        if (digit < 0 || digit >= base) return std::nullopt;
        magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        if (magnitude > 0xFFFFFFFFull) return std::nullopt;
    }
    std::int64_t value;
    if (base == 16) {
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
    } else {
        value = static_cast<std::int64_t>(magnitude);
    }
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

double DateTimeToDays(const QDateTime& dateTime) {
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    // Days count the local wall clock, as the file writes it.
    QDateTime wall = dateTime;
    wall.setTimeSpec(Qt::UTC);
    return static_cast<double>(epoch.msecsTo(wall)) / 86400000.0;
}

}  // namespace ps
