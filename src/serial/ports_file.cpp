#include "serial/ports_file.h"

#include "serial/port_assignment.h"
#include "serial/small_file.h"

#include <QStandardPaths>
#include <QStringList>
#include <QtDebug>

PortsFile ParsePortsFile(QStringView text)
{
    PortsFile file;
    QMap<int, int> lineOf;  // port -> the line that mapped it
    int number = 0;
    for (const QStringView line : text.split(u'\n')) {
        ++number;
        const QStringView content = line.trimmed();
        if (content.isEmpty() || content.startsWith(u'#'))
            continue;
        const auto assignment = ParsePortAssignment(content);
        if (!assignment)
            file.badLines.append(number);
        else if (lineOf.contains(assignment->port))
            file.repeats.append({number, lineOf.value(assignment->port), assignment->port});
        else {
            lineOf.insert(assignment->port, number);
            file.ports.insert(assignment->port, assignment->device);
        }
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

namespace {

QStringList Complaints(const QString& path, const PortsFile& parsed)
{
    QStringList lines;
    for (const int line : parsed.badLines)
        lines << QStringLiteral("%1:%2: not COMn=DEVICE (n 1-25), line ignored").arg(path).arg(line);
    for (const PortsFile::Repeat& repeat : parsed.repeats)
        lines << QStringLiteral("%1:%2: COM%3 is already given on line %4, line ignored")
                     .arg(path)
                     .arg(repeat.line)
                     .arg(repeat.port)
                     .arg(repeat.firstLine);
    return lines;
}

// The file is read at every open; its complaints are made once for each
// state of it (a text, a reason to refuse it).
void Report(const QString& path, const QString& state, const QStringList& complaints)
{
    static QString reportedPath;
    static QString reportedState;
    if (path == reportedPath && state == reportedState)
        return;
    reportedPath = path;
    reportedState = state;
    for (const QString& line : complaints)
        qWarning().noquote() << line;
}

}  // namespace

QMap<int, QString> ReadPortsFile(const QString& path)
{
    const SmallFile file = ReadSmallFile(path, kPortsFileMaxBytes);
    switch (file.state) {
    case SmallFile::State::Missing:
        Report(path, {}, {});
        return {};
    case SmallFile::State::Refused:
        Report(path, u'\0' + file.problem, {QStringLiteral("%1: %2, ignored").arg(path, file.problem)});
        return {};
    case SmallFile::State::Read: break;
    }
    const QString text = QString::fromUtf8(file.bytes);
    const PortsFile parsed = ParsePortsFile(text);
    Report(path, text, Complaints(path, parsed));
    return parsed.ports;
}
