#pragma once

// doctor --report: one text file to attach to a support request. It holds the doctor's checks,
// the versions of the program, Qt and the system libraries, the environment variables that
// shape the program (from an allow-list, never anything that looks like a secret), the menu
// check of each printer's menu and the end of the exchange log when one is kept.

#include <QString>
#include <QStringList>

namespace ps::cli {

struct Services;

struct ReportedMenu {
    QString printer;
    QString file;
    QString check;  // the menu check as check-menu prints it, or why the menu cannot be used
};

struct DoctorReport {
    QString checks;  // the doctor's lines
    QList<ReportedMenu> menus;
};

// The NAME=VALUE entries worth reporting: PRINTER_SETTINGS_*, CUPS_SERVER, XDG_*, LANG,
// LANGUAGE, LC_* and QT_QPA_PLATFORM, but none whose name speaks of a password, token, secret,
// key, cookie, authentication or credential; user names and passwords in values (CUPS_SERVER's
// "user:password@host", a URL's "user:password@") are cut out.
QStringList ReportableEnvironment(const QStringList& environment);

// The end of a regular file, at most maxBytes, from the start of a line; empty for anything else.
QString FileTail(const QString& path, qint64 maxBytes);

// The whole report's text.
QString DoctorReportText(const Services& services, const DoctorReport& report);

// Writes the report to path (mode 0600); false with the reason in error.
bool WriteDoctorReport(const QString& path, const QString& text, QString& error);

}  // namespace ps::cli
