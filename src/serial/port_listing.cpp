#include "serial/port_listing.h"

#include <QStringList>

QString PortListing(const QList<PortStatus>& statuses)
{
    QString text;
    for (const PortStatus& status : statuses) {
        if (!status.present)
            continue;
        QStringList fields{QStringLiteral("COM%1").arg(status.port), status.device};
        if (!status.description.isEmpty())
            fields << status.description;
        text += fields.join(QStringLiteral("  ")) + u'\n';
    }
    return text;
}

QString PortListingNotes(const QList<PortStatus>& statuses)
{
    QString text;
    for (const PortStatus& status : statuses) {
        if (!status.named || status.present)
            continue;
        text += QStringLiteral("co2tool: COM%1 %2: %3\n")
                    .arg(QString::number(status.port), status.device,
                         status.notTerminal ? QStringLiteral("not a serial terminal") : QStringLiteral("missing"));
    }
    return text;
}
