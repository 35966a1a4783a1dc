/*
 * Answers spooler queries from the sections of an INI file and sends jobs straight to a device.
 * Find is the gate: lookups of a named printer parse the file anew through it, so an edit takes
 * effect at the next call and an undeclared printer is refused. PrinterNames scans the text itself
 * to list the sections. TimeData values live outside the INI file, in a TimeDataStore.
 */
#include "backends/emulated/IniSpooler.h"

#include <QFile>
#include <QRegularExpression>

#include "backends/common/SpoolerFolders.h"
#include "menu/IniFile.h"
#include "platform/PortKind.h"

#include <utility>

namespace ps {

namespace {

QString SectionFor(const QString& printerName) {
    return QStringLiteral("Printer ") + printerName;
}

}  // namespace

// m_timeData reads m_options, not the moved-from parameter, so m_options must stay declared before
// it in the class.
IniSpooler::IniSpooler(IniSpoolerOptions options)
    : m_options(std::move(options)),
      m_timeData(m_options.stateDirectory.isEmpty() ? DefaultSpoolerStateDirectory() : m_options.stateDirectory) {
    if (m_options.driverDirectory.isEmpty()) m_options.driverDirectory = DefaultDriverDirectory();
}

// nullopt covers an empty name, a file that does not open and a missing section alike.
std::optional<IniSpooler::Declared> IniSpooler::Find(const QString& printerName) const {
    if (printerName.isEmpty()) return std::nullopt;
    const auto ini = IniFile::Open(m_options.iniPath);
    const QString section = SectionFor(printerName);
    if (!ini || !ini->SectionExists(section)) return std::nullopt;
    Declared declared;
    declared.printer.portName = ini->ReadString(section, QStringLiteral("Port"), {});
    declared.printer.driverName = ini->ReadString(section, QStringLiteral("Driver"), {});
    declared.printer.online = !ini->ReadBool(section, QStringLiteral("Offline"), false);
    const int jobs = ini->ReadInteger(section, QStringLiteral("Jobs"), 0);
    // A negative count, such as Jobs=-2, becomes 0.
    declared.jobs = jobs > 0 ? jobs : 0;
    return declared;
}

std::optional<QStringList> IniSpooler::PrinterNames() {
    QFile file(m_options.iniPath);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    static const QRegularExpression section(QStringLiteral("^\\s*\\[Printer (.+)\\]\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    for (const QString& line : IniFile::DecodeText(file.readAll()).split(QLatin1Char('\n'))) {
        // trimmed() also drops the '\r' of CRLF files. The greedy group runs to the last ']', so
        // "[Printer Lab [2]]" gives "Lab [2]"; a section written twice is listed twice.
        const QRegularExpressionMatch match = section.match(line.trimmed());
        if (match.hasMatch()) names.append(match.captured(1).trimmed());
    }
    return names;
}

bool IniSpooler::OpenPrinter(const QString& printerName) {
    if (printerName.isEmpty()) return true;  // the local server itself
    return Find(printerName).has_value();
}

std::optional<SpoolerPrinter> IniSpooler::GetPrinter(const QString& printerName) {
    const auto declared = Find(printerName);
    if (!declared) return std::nullopt;
    return declared->printer;
}

// 0 also stands for an undeclared printer; GetPrinter tells the two apart.
int IniSpooler::ActiveJobCount(const QString& printerName) {
    const auto declared = Find(printerName);
    return declared ? declared->jobs : 0;
}

bool IniSpooler::SendRawJob(const QString& printerName, const QByteArray& data, const QString& /*documentName*/) {
    const auto declared = Find(printerName);
    if (!declared || !declared->printer.online) return false;
    const QString& port = declared->printer.portName;
    // The same test as the route choice: "USB" anywhere in the port name, case-sensitive.
    if (IsUsbPortName(port)) return m_options.usbJobSink && m_options.usbJobSink(port, data);
    if (!m_options.transport) return false;
    const auto connection = m_options.transport->Connect(port, nullptr);
    // A short write fails the job, though part of it may already have reached the device.
    return connection && connection->Write(data, m_options.writeTimeoutMs) == data.size();
}

QString IniSpooler::DriverDirectory() {
    return m_options.driverDirectory;
}

QStringList IniSpooler::DriverDirectories() {
    return QStringList{m_options.driverDirectory} + m_options.laterDriverDirectories;
}

std::optional<QByteArray> IniSpooler::GetTimeData(const QString& printerName) {
    // Removing a printer's section hides its stored value but leaves the file, so the value is
    // back once the section is.
    if (!Find(printerName)) return std::nullopt;
    return m_timeData.Get(printerName);
}

bool IniSpooler::SetTimeData(const QString& printerName, const QByteArray& data) {
    if (!Find(printerName)) return false;
    return m_timeData.Set(printerName, data);
}

}  // namespace ps
