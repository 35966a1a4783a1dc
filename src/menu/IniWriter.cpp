#include "menu/IniWriter.h"

#include "menu/IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace ps {

bool WriteIniString(const QString& path, const QString& section, const QString& key, const QString& value) {
    QStringList lines;
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            QString text = IniFile::DecodeText(file.readAll());
            text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            lines = text.split(QLatin1Char('\n'));
            if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
        }
    }
    const QString entry = key + QLatin1Char('=') + value;
    qsizetype sectionStart = -1;  // line after the header
    qsizetype sectionEnd = lines.size();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView line = QStringView(lines[i]).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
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
            sectionStart = -2;  // done
            break;
        }
    }
    if (sectionStart == -1) {
        lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        lines.append(entry);
    } else if (sectionStart >= 0) {
        // after the section's last non-empty line
        qsizetype at = sectionEnd;
        while (at > sectionStart && lines[at - 1].trimmed().isEmpty()) --at;
        lines.insert(at, entry);
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return file.commit();
}

}  // namespace ps
