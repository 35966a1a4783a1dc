/*
 * Edits an INI file as a list of text lines: the old file is decoded by the reader's encoding
 * rules, the pairs are set in those lines one after another, and the result is written back in a
 * single replacement. A pair sees the lines left by the pairs before it, so a key given twice ends
 * with the later value. Section and key names match as in the reader, without regard to case.
 */
#include "menu/IniWriter.h"

#include "base/WholeFile.h"
#include "menu/IniFile.h"

#include <QFile>
#include <QStringList>

namespace ps {

namespace {

// Replaces or adds one key in the lines of an INI file.
void SetKey(QStringList& lines, const QString& section, const QString& key, const QString& value) {
    const QString entry = key + QLatin1Char('=') + value;
    qsizetype sectionStart = -1;  // line after the header
    qsizetype sectionEnd = lines.size();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView line = QStringView(lines[i]).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // The next header ends the search, even if the same section comes again further down.
            // The reader merges both parts and takes the first occurrence, so a key added to the
            // first part wins.
            if (sectionStart >= 0) {
                sectionEnd = i;
                break;
            }
            qsizetype close = line.indexOf(QLatin1Char(']'));
            if (close < 0) close = line.size();
            if (SameName(line.sliced(1, close - 1).trimmed(), section)) sectionStart = i + 1;
            continue;
        }
        if (sectionStart < 0 || line.startsWith(QLatin1Char(';'))) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && SameName(line.first(eq).trimmed(), key)) {
            lines[i] = entry;
            return;
        }
    }
    if (sectionStart < 0) {
        lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        lines.append(entry);
        return;
    }
    // after the section's last non-empty line
    qsizetype at = sectionEnd;
    while (at > sectionStart && lines[at - 1].trimmed().isEmpty()) --at;
    // Example: header at 0, keys at 1 and 2, a blank line at 3, next header at 4. The entry goes
    // in at 3 and the blank line still separates the sections.
    lines.insert(at, entry);
}

}  // namespace

bool WriteIniStrings(const QString& path, const QString& section, const QList<std::pair<QString, QString>>& values,
                     FileSync sync) {
    QStringList lines;
    {
        // The block closes the file before it is replaced. A file that cannot be opened gives no
        // lines, so the output holds just the new section.
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            QString text = IniFile::DecodeText(file.readAll());
            text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            lines = text.split(QLatin1Char('\n'));
            // Text ending in a line break splits into one extra empty piece; it is dropped because
            // the final join adds that break again.
            if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
        }
    }
    for (const auto& [key, value] : values) SetKey(lines, section, key, value);

    return ReplaceFileWhole(path, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), nullptr, sync);
}

bool WriteIniString(const QString& path, const QString& section, const QString& key, const QString& value) {
    return WriteIniStrings(path, section, {{key, value}});
}

}  // namespace ps
