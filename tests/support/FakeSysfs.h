#pragma once

// A folder laid out as /sys/bus/usb/devices: one subfolder per device, reached through a symbolic
// link as the kernel links them, with its busnum, devnum and string attribute files.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>

namespace ps::test {

class FakeSysfs {
public:
    QString Path() const { return m_dir.filePath(QStringLiteral("devices")); }

    // A device at bus and address; empty strings are left out, as for a device without them.
    void AddDevice(const QString& name, std::uint8_t bus, std::uint8_t address,
                   const QByteArray& manufacturer, const QByteArray& product,
                   const QByteArray& serial) {
        const QString real = m_dir.filePath(QStringLiteral("real/") + name);
        QDir().mkpath(real);
        QDir().mkpath(Path());
        Write(real, QStringLiteral("busnum"), QByteArray::number(bus));
        Write(real, QStringLiteral("devnum"), QByteArray::number(address));
        if (!manufacturer.isEmpty())
            Write(real, QStringLiteral("manufacturer"), manufacturer);
        if (!product.isEmpty())
            Write(real, QStringLiteral("product"), product);
        if (!serial.isEmpty())
            Write(real, QStringLiteral("serial"), serial);
        QFile::link(real, QDir(Path()).filePath(name));
    }
    // An interface folder ("1-4:1.0"): no busnum or devnum.
    void AddInterface(const QString& name) { QDir().mkpath(QDir(Path()).filePath(name)); }

private:
    static void Write(const QString& folder, const QString& name, const QByteArray& text) {
        QFile file(QDir(folder).filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(text + '\n');
    }

    QTemporaryDir m_dir;
};

}  // namespace ps::test
