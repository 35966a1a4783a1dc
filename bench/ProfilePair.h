#pragma once

// The two profiles the apply benchmarks switch between: a printer's own values (a) and the same
// with `differing` items changed (b), both of `size` items, made with the command line's own
// backup and items commands (run: the command line's arguments, its standard output).

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <functional>

namespace ps::bench {

using CliRunner = std::function<int(const QStringList& arguments, QString* out)>;

inline bool WriteJson(const QString& path, const QJsonObject& object) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    return file.write(QJsonDocument(object).toJson()) > 0;
}

inline bool MakeProfilePair(const CliRunner& run, const QString& printer, const QDir& folder, int size, int differing,
                            QString& a, QString& b) {
    QString text;
    if (run({QStringLiteral("backup"), printer, QStringLiteral("--json")}, &text) != 0) return false;
    QJsonObject profile = QJsonDocument::fromJson(text.toUtf8()).object();
    QJsonArray items = profile.value(QStringLiteral("items")).toArray();
    while (items.size() > size) items.removeLast();
    if (run({QStringLiteral("items"), printer, QStringLiteral("--page"), QStringLiteral("all"),
             QStringLiteral("--json")},
            &text) != 0)
        return false;
    const QJsonArray menu = QJsonDocument::fromJson(text.toUtf8()).object().value(QStringLiteral("items")).toArray();
    profile.insert(QStringLiteral("items"), items);
    a = folder.filePath(QStringLiteral("a.json"));
    b = folder.filePath(QStringLiteral("b.json"));
    if (!WriteJson(a, profile)) return false;
    // Each changed item takes another value its rule allows (flag items are left as they are).
    int changed = 0;
    for (qsizetype i = 0; i < items.size() && changed < differing; ++i) {
        QJsonObject item = items.at(i).toObject();
        for (const QJsonValue& entry : menu) {
            const QJsonObject m = entry.toObject();
            if (m.value(QStringLiteral("name")) != item.value(QStringLiteral("name")) ||
                m.value(QStringLiteral("flags")).toBool())
                continue;
            for (const QJsonValue& v : m.value(QStringLiteral("values")).toArray()) {
                const int value = v.toObject().value(QStringLiteral("value")).toInt();
                if (value == item.value(QStringLiteral("value")).toInt()) continue;
                item.insert(QStringLiteral("value"), value);
                items.replace(i, item);
                ++changed;
                break;
            }
            break;
        }
    }
    profile.insert(QStringLiteral("items"), items);
    return WriteJson(b, profile) && changed == differing;
}

}  // namespace ps::bench
