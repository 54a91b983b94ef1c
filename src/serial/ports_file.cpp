#include "serial/ports_file.h"

#include "serial/port_assignment.h"

#include <QFile>
#include <QStandardPaths>
#include <QtDebug>

PortsFile ParsePortsFile(QStringView text)
{
    PortsFile file;
    int number = 0;
    for (const QStringView line : text.split(u'\n')) {
        ++number;
        const QStringView content = line.trimmed();
        if (content.isEmpty() || content.startsWith(u'#'))
            continue;
        if (const auto assignment = ParsePortAssignment(content))
            file.ports.insert(assignment->port, assignment->device);
        else
            file.badLines.append(number);
    }
    return file;
}

QString PortsFilePath()
{
    // The generic folder rather than the application's own: it needs no
    // application object (--list-ports runs without one) and names the same
    // place whatever the executable is called.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/co2tool/ports");
}

QMap<int, QString> ReadPortsFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    const PortsFile parsed = ParsePortsFile(text);

    // The file is read at every open; its complaints are made once per text.
    static QString reportedPath;
    static QString reportedText;
    if (path != reportedPath || text != reportedText) {
        reportedPath = path;
        reportedText = text;
        for (const int line : parsed.badLines)
            qWarning().noquote() << QStringLiteral("%1:%2: not COMn=DEVICE (n 1-25), line ignored").arg(path).arg(line);
    }
    return parsed.ports;
}
