#pragma once

// Our INI reader. One pass over the file builds a table of sections and keys; every read is a
// lookup in it. Reading rules:
// - section and key names match without regard to case; the first occurrence of a key wins;
// - a value is the text after the first '=', trimmed, without one pair of matching single or
//   double quotes around it, and at most 2047 characters long;
// - integers are decimal, or hexadecimal after "$", "0x" or "0X"; a missing key or a text that
//   is not an integer gives the default;
// - yes/no values are integers (non-zero is yes);
// - lines starting with ';' are comments.
// Text encodings: UTF-16 LE or BE with byte-order mark, UTF-8 with or without one, and
// otherwise a legacy code page (GB18030 unless PRINTER_SETTINGS_CODEPAGE names another).

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>

namespace ps {

inline constexpr qsizetype kMaxIniValueLength = 2047;

// Names compare without regard to case (ASCII quickly, other letters by Unicode case folding).
bool SameName(QStringView a, QStringView b);

class IniFile {
public:
    // nullopt when the file cannot be read.
    static std::optional<IniFile> Open(const QString& path);
    static IniFile FromBytes(const QByteArray& bytes);
    static IniFile FromText(const QString& text);

    // Decodes file bytes by the rules above.
    static QString DecodeText(const QByteArray& bytes);

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    std::int32_t ReadInteger(const QString& section, const QString& key, std::int32_t def) const;
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    // Days since 1899-12-30 (the file's date and time in local time).
    double ReadDateTime(const QString& section, const QString& key, double def) const;

private:
    // A name that hashes and compares without regard to case. Its hash is worked out once, with
    // the program's hash seed: tables grow by hashing every name again, and probing compares
    // hashes before names.
    struct Name {
        explicit Name(QStringView name);
        QStringView text;
        size_t seed;  // the program's seed when the name was made
        size_t hash;
        friend bool operator==(const Name& a, const Name& b) {
            return (a.seed != b.seed || a.hash == b.hash) && SameName(a.text, b.text);
        }
    };
    friend size_t qHash(const Name& name, size_t seed) noexcept;

    // One pass over the text splits every section's lines into keys and values, which point
    // into the text; a section named twice gets the entries of both, in file order. A menu
    // item's section has a few dozen keys, so searching its entries in order (the first
    // occurrence of a key wins) is cheaper than a hash table per section; only a long section
    // (the message table's hundreds of texts) gets an index of each key's first entry.
    struct Entry {
        QStringView key;
        QStringView value;
    };
    struct Section {
        QList<Entry> entries;
        QHash<Name, qsizetype> index;  // empty unless the section is long
    };

    std::optional<QStringView> Find(const QString& section, const QString& key) const;
    void Parse();

    QString m_text;
    QHash<Name, Section> m_sections;
    // Keys of one section are read one after another: the last section found is remembered.
    // A copy of the reader starts without it (it points into this reader's table).
    struct LastSection {
        QString name;
        const Section* section = nullptr;
        LastSection() = default;
        LastSection(const LastSection&) {}
        LastSection& operator=(const LastSection&) {
            name.clear();
            section = nullptr;
            return *this;
        }
    };
    mutable LastSection m_last;
};

// Integer text as the INI reader and the rule parser read it: optional leading blanks, an
// optional sign, then decimal digits or hexadecimal digits after "$", "0x" or "0X". Hex texts
// of up to eight digits give the 32-bit pattern they spell ("$FFFFFFFF" is -1).
std::optional<std::int32_t> ParseInteger(QStringView text);

// Local date and time <-> days since 1899-12-30.
double DateTimeToDays(const QDateTime& dateTime);

}  // namespace ps
