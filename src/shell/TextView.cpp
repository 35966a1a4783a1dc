/*
 * Writes the current page of the loaded menu as plain text: a heading with printer and port, then
 * the numbered items. Current values are added when they could be read over USB; otherwise the
 * titles stand alone.
 */
#include "shell/TextView.h"

#include "comm/AppContext.h"
#include "comm/DriverChannel.h"
#include "comm/SchemeExchange.h"
#include "comm/USBPrinterPort.h"

#include <QTextStream>

namespace ps {

QString PageAsText(AppContext& context) {
    QString out;
    QTextStream s(&out);
    if (!context.menu) {
        s << "No menu is loaded.\n";
        return out;
    }
    QString port;
    bool online = false;
    GetPrinterPort(context, context.printerName, port, online);
    const std::uint8_t page = context.currentPageId;
    bool valuesRead = false;
    // Values are asked for only when the printer is online, its port name contains "USB" and a
    // port list exists.
    if (online && port.contains(QLatin1String("USB")) && context.ports) {
        valuesRead = GetPrinterValues_ForPage(context, FindUSBPrinterIndex(*context.ports, port), page);
    }
    s << context.printerName << " " << context.messages.MainCaption << "  [" << (port.isEmpty() ? QStringLiteral("-") : port)
      << (online ? "" : ", offline") << "]\n";
    s << "Version:" << context.menu->GlobalInfos().DriverVersion << "   page " << page << "\n\n";
    const std::int32_t count = context.menu->GetItemLength(page);
    for (std::int32_t i = 0; i < count; ++i) {
        TSettingItem item;
        context.menu->GetItem(page, i, item);
        s << QStringLiteral("%1. ").arg(i + 1, 2) << item.Title;
        // An item shows its title alone when it has no value or its icon name starts with "Ink".
        if (valuesRead && item.ValueCurrent != kNoValue && !item.Icon.startsWith(QLatin1String("Ink"))) {
            QString title;
            context.menu->GetTitleFromValue(page, i, title, item.ValueCurrent);
            if (!title.isEmpty()) s << "   " << context.messages.CurrentValue << CutTitleRemark(title).trimmed();
        }
        s << "\n";
    }
    // This also appears for a USB printer that is offline, since its values were never requested.
    if (!valuesRead && port.contains(QLatin1String("USB"))) s << "\n" << context.messages.ReadTimeout << "\n";
    return out;
}

}  // namespace ps
