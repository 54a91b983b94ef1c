#include "serial/port_status.h"

#include "serial/port_assignment.h"
#include "serial/port_names.h"

#include <QFileInfo>

#include <algorithm>
#include <array>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Kernel names whose nodes exist whether or not there is hardware behind them;
// only the system's list tells which are real.
constexpr std::array kListedOnlyPrefixes{u"ttyS"};

bool ListedOnly(const QString& canonical)
{
    const QString name = QFileInfo(canonical).fileName();
    return std::any_of(kListedOnlyPrefixes.begin(), kListedOnlyPrefixes.end(),
                       [&name](QStringView prefix) { return name.startsWith(prefix); });
}

}  // namespace

DeviceFacts FactsOf(const QString& device)
{
    DeviceFacts facts;
    // On Windows "COMn" names no file: only the system's list tells whether it is there.
#ifdef Q_OS_UNIX
    facts.canonical = QFileInfo(device).canonicalFilePath();
    const QByteArray path = QFile::encodeName(device);
    struct stat info {};
    facts.characterDevice = ::stat(path.constData(), &info) == 0 && S_ISCHR(info.st_mode);
    facts.accessDenied = facts.characterDevice && ::access(path.constData(), R_OK | W_OK) != 0 && errno == EACCES;
#else
    Q_UNUSED(device);
#endif
    return facts;
}

PortStatus StatusOf(int port, const QString& device, const DeviceFacts& facts, const QList<FoundPort>& found)
{
    PortStatus status;
    status.port = port;
    status.device = device;
    if (!facts.canonical.isEmpty() && facts.canonical != device)
        status.systemLocation = facts.canonical;
    const auto listed = std::find_if(found.begin(), found.end(), [&](const FoundPort& p) {
        return p.systemLocation == device || p.portName == device
               || (!facts.canonical.isEmpty() && p.systemLocation == facts.canonical);
    });
    if (listed != found.end()) {
        status.present = true;
        status.description = listed->description;
    } else {
        status.present = facts.characterDevice && !ListedOnly(facts.canonical);
    }
    status.accessDenied = status.present && facts.accessDenied;
    return status;
}

QList<PortStatus> PortStatuses()
{
    const QList<FoundPort> found = FindPortsNow();
    const PortSources sources = CurrentPortSources(found);
    QList<PortStatus> statuses;
    for (int port = kFirstPortEntry; port <= kLastPortEntry; ++port) {
        const QString device = PortDeviceName(port, sources);
        statuses.append(StatusOf(port, device, FactsOf(device), found));
    }
    return statuses;
}
