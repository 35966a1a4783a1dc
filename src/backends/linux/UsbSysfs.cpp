/*
 * Finds a USB device by its bus number and address among the kernel's device folders and returns
 * the text of its string files. Each lookup reads the files again and nothing is cached.
 */
#include "backends/linux/UsbSysfs.h"

#include <QDir>
#include <QFile>

namespace ps {
namespace {

// The kernel's attribute files are a line of text; a string descriptor is at most 126 characters.
constexpr qint64 kMaxAttributeBytes = 256;

// A file that is missing or cannot be opened gives empty text, the same as an empty one. Only the
// line end is cut; other spaces stay.
QByteArray Attribute(const QDir& device, const QString& name) {
    QFile file(device.filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray text = file.read(kMaxAttributeBytes);
    const qsizetype end = text.indexOf('\n');
    if (end >= 0)
        text.truncate(end);
    return text;
}

// Empty or non-numeric text gives nullopt, so a folder without the file matches no number.
std::optional<int> Number(const QDir& device, const QString& name) {
    bool ok = false;
    const int value = Attribute(device, name).trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

std::optional<UsbDeviceStrings> UsbSysfsStrings(const QString& devicesFolder,
                                                std::uint8_t busNumber,
                                                std::uint8_t deviceAddress) {
    // QDir takes an empty path as the current directory, which must not be searched.
    if (devicesFolder.isEmpty())
        return std::nullopt;
    const QDir folder(devicesFolder);
    // Interfaces ("1-4:1.0") have no busnum: only devices and root hubs match.
    for (const QString& entry :
         folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        const QDir device(folder.filePath(entry));
        if (Number(device, QStringLiteral("busnum")) != busNumber ||
            Number(device, QStringLiteral("devnum")) != deviceAddress)
            continue;
        // A device that lacks one of these files still counts as found, with that string empty.
        return UsbDeviceStrings{Attribute(device, QStringLiteral("manufacturer")),
                                Attribute(device, QStringLiteral("product")),
                                Attribute(device, QStringLiteral("serial"))};
    }
    return std::nullopt;
}

}  // namespace ps
