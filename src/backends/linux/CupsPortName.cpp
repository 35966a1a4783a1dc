/*
 * Puts the scheme of a device URI in capitals, once every character before the first colon proves
 * to fit a scheme.
 */
#include "backends/linux/CupsPortName.h"

namespace ps {

namespace {

bool IsSchemeCharacter(QChar c, bool first) {
    const char16_t u = c.unicode();
    const bool letter = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
    if (first) return letter;
    return letter || (u >= u'0' && u <= u'9') || u == u'+' || u == u'-' || u == u'.';
}

}  // namespace

QString PortNameFromDeviceUri(const QString& deviceUri) {
    const qsizetype colon = deviceUri.indexOf(QLatin1Char(':'));
    // No colon (-1) or nothing before it (0): there is no scheme to change.
    if (colon <= 0) return deviceUri;
    for (qsizetype i = 0; i < colon; ++i)
        if (!IsSchemeCharacter(deviceUri.at(i), i == 0)) return deviceUri;
    return deviceUri.left(colon).toUpper() + deviceUri.mid(colon);
}

}  // namespace ps
