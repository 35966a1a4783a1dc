#include "platform/UsbPortName.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace ps {

namespace {

// CUPS refuses ids shorter than this (length prefix included).
constexpr int kShortestDeviceId = 14;
// CUPS keeps keys and values in 256-byte buffers: longer ones are cut.
constexpr qsizetype kLongestIdToken = 255;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

QByteArrayView Trimmed(QByteArrayView text) {
    while (!text.isEmpty() && IsBlank(text.front())) text = text.sliced(1);
    while (!text.isEmpty() && IsBlank(text.back())) text.chop(1);
    return text;
}

QByteArrayView Left(QByteArrayView text, qsizetype n) {
    return text.first(std::clamp<qsizetype>(n, 0, text.size()));
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameKey(QByteArrayView a, QByteArrayView b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

using IdFields = std::vector<std::pair<QByteArrayView, QByteArrayView>>;

IdFields SplitIdFields(QByteArrayView text) {
    IdFields fields;
    qsizetype at = 0;
    for (;;) {
        const qsizetype colon = text.indexOf(':', at);
        if (colon < 0) break;
        const qsizetype semicolon = text.indexOf(';', colon + 1);
        if (semicolon < 0) break;  // a last field without ';' is not taken
        const QByteArrayView key = Left(Trimmed(text.sliced(at, colon - at)), kLongestIdToken);
        const QByteArrayView value = Left(Trimmed(text.sliced(colon + 1, semicolon - colon - 1)), kLongestIdToken);
        if (!value.isEmpty()) fields.emplace_back(key, value);
        at = semicolon + 1;
    }
    return fields;
}

// Percent-encodes what CUPS encodes in a device URI: control bytes and the blank, '%', bytes
// from 0x80, and the characters given (the URL delimiters in the host part).
QString PercentEncoded(QByteArrayView text, const char* alsoEncoded) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(text.size() * 3);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool encode =
            byte <= 0x20 || byte >= 0x80 || c == '%' || (c != '\0' && std::strchr(alsoEncoded, c) != nullptr);
        if (encode) {
            out += QLatin1Char('%');
            out += QLatin1Char(kHex[byte >> 4]);
            out += QLatin1Char(kHex[byte & 0x0F]);
        } else {
            out += QLatin1Char(c);
        }
    }
    return out;
}

// The first word of a model or description stands in for a missing make.
QByteArray FirstWord(QByteArrayView text) {
    qsizetype end = 0;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    return Left(text, end).toByteArray();
}

}  // namespace

QByteArray UsbDeviceIdText(QByteArrayView reply) {
    if (reply.size() < 2) return {};
    const qsizetype received = std::min<qsizetype>(reply.size(), kUsbDeviceIdMaxBytes);
    const auto high = static_cast<unsigned char>(reply[0]);
    const auto low = static_cast<unsigned char>(reply[1]);
    qsizetype length = (high << 8) | low;
    if (length > received || length < kShortestDeviceId)
        length = (low << 8) | high;  // some devices send it little-endian
    length = std::min(length, received);
    if (length < kShortestDeviceId) return {};
    QByteArrayView text = reply.sliced(2, length - 2);
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0) text = Left(text, nul);
    return text.toByteArray();
}

QByteArray UsbDeviceIdValue(QByteArrayView idText, std::initializer_list<const char*> keys) {
    const IdFields fields = SplitIdFields(idText);
    for (const char* key : keys) {
        // A later field of the same key replaces an earlier one.
        for (auto it = fields.rbegin(); it != fields.rend(); ++it) {
            if (SameKey(it->first, QByteArrayView(key))) return it->second.toByteArray();
        }
    }
    return {};
}

QString UsbPrinterPortName(QByteArrayView idText, const UsbDeviceStrings& strings, int interfaceNumber) {
    QByteArray make = UsbDeviceIdValue(idText, {"MANUFACTURER", "MFG"});
    QByteArray model = UsbDeviceIdValue(idText, {"MODEL", "MDL"});
    if (make.isEmpty()) make = strings.manufacturer;
    if (model.isEmpty()) model = strings.product;
    const QByteArray& serial = strings.serialNumber;
    const QByteArray description = UsbDeviceIdValue(idText, {"DESCRIPTION", "DES"});

    // CUPS keeps the names of its old character-device backend for these two makers.
    if (SameKey(make, "Hewlett-Packard"))
        make = "HP";
    else if (SameKey(make, "Lexmark International"))
        make = "Lexmark";

    if (make.isEmpty()) {
        if (!model.isEmpty())
            make = FirstWord(model);
        else if (!description.isEmpty())
            make = FirstWord(description);
        if (make.isEmpty()) make = "Unknown";
    }
    if (model.isEmpty()) {
        if (!description.isEmpty())
            model = description;
        else
            model = SameKey(Left(make, 7), "Unknown") ? "Printer" : "Unknown Model";
    }
    // "Quillory TX-300" from a printer whose make is Quillory becomes "TX-300".
    if (model.size() > make.size() && SameKey(Left(model, make.size()), make) && IsBlank(model[make.size()])) {
        QByteArrayView rest = QByteArrayView(model).sliced(make.size());
        while (!rest.isEmpty() && IsBlank(rest.front())) rest = rest.sliced(1);
        model = rest.toByteArray();
    }

    QByteArray resource = "/" + model;
    if (!serial.isEmpty()) {
        resource += "?serial=" + serial;
        if (interfaceNumber > 0) resource += "&interface=" + QByteArray::number(interfaceNumber);
    } else if (interfaceNumber > 0) {
        resource += "?interface=" + QByteArray::number(interfaceNumber);
    }
    return QStringLiteral("USB://") + PercentEncoded(make, "\"#/:<>?@[\\]^`{|}") + PercentEncoded(resource, "");
}

QString UsbDevicePath(const UsbDeviceLocation& location, QByteArrayView serial) {
    const QString where =
        QString::asprintf("bus%03u-dev%03u", unsigned{location.busNumber}, unsigned{location.deviceAddress});
    QString serialPart;
    for (const char c : serial) {
        const bool keep = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
                          c == '_' || c == '.';
        serialPart += QLatin1Char(keep ? c : '_');
    }
    // The serial is found between two '#' at least 3 characters apart: one character is too few.
    if (serialPart.size() < 2) serialPart = where;
    return QString::asprintf("usb#vid_%04x&pid_%04x#", unsigned{location.vendorId}, unsigned{location.productId}) +
           serialPart + QLatin1Char('#') + where + QStringLiteral("-if%1").arg(location.interfaceNumber);
}

}  // namespace ps
