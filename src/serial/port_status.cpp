#include "serial/port_status.h"

#include "serial/port_assignment.h"
#include "serial/port_names.h"

#include <QFileInfo>

#include <algorithm>
#include <array>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/sysmacros.h>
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

#ifdef Q_OS_UNIX

// The kernel's fixed numbers of what answers as a terminal without being a
// port: /dev/tty, /dev/console and /dev/ptmx (5, 0-2; opening ptmx would make
// a pseudo-terminal), the virtual consoles /dev/tty0-63 (4, 0-63).
bool TerminalAlias([[maybe_unused]] dev_t device)
{
#ifdef Q_OS_LINUX
    struct Numbers {
        unsigned int major;
        unsigned int firstMinor;
        unsigned int lastMinor;
    };
    constexpr std::array kAliases{Numbers{5, 0, 2}, Numbers{4, 0, 63}};
    return std::any_of(kAliases.begin(), kAliases.end(), [device](const Numbers& n) {
        return major(device) == n.major && minor(device) >= n.firstMinor && minor(device) <= n.lastMinor;
    });
#else
    return false;
#endif
}

bool AnswersAsTerminal(const QByteArray& path, dev_t device)
{
    if (TerminalAlias(device))
        return false;
    const int fd = ::open(path.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES || errno == EPERM || errno == EBUSY;  // not to be asked: refused, or held exclusively
    termios settings {};
    const bool terminal = ::tcgetattr(fd, &settings) == 0;
    ::close(fd);
    return terminal;
}

#endif

}  // namespace

QString SystemLocation(const QString& device)
{
#ifdef Q_OS_UNIX
    const bool hasFolder = device.startsWith(u'/') || device.startsWith(u"./") || device.startsWith(u"../");
    return hasFolder ? device : QStringLiteral("/dev/") + device;
#else
    return device;
#endif
}

DeviceFacts FactsOf(const QString& device)
{
    DeviceFacts facts;
    const QString location = SystemLocation(device);
    facts.canonical = QFileInfo(location).canonicalFilePath();
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(location);
    struct stat info {};
    facts.characterDevice = ::stat(path.constData(), &info) == 0 && S_ISCHR(info.st_mode);
    facts.accessDenied = facts.characterDevice && ::access(path.constData(), R_OK | W_OK) != 0 && errno == EACCES;
    facts.terminal = facts.characterDevice && !ListedOnly(facts.canonical) && AnswersAsTerminal(path, info.st_rdev);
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
        status.present = facts.characterDevice && facts.terminal && !ListedOnly(facts.canonical);
    }
    status.accessDenied = status.present && facts.accessDenied;
    status.notTerminal = !status.present && !facts.canonical.isEmpty() && !ListedOnly(facts.canonical);
    return status;
}

QList<PortStatus> PortStatuses()
{
    const QList<FoundPort> found = FindPortsNow();
    const PortSources sources = CurrentPortSources(found);
    QList<PortStatus> statuses;
    for (int port = kFirstPortEntry; port <= kLastPortEntry; ++port) {
        const QString device = PortDeviceName(port, sources);
        PortStatus status = StatusOf(port, device, FactsOf(device), found);
#ifndef Q_OS_WIN
        const PortOrigin origin = MapPort(port, sources).origin;
        status.named = origin != PortOrigin::Adapter && origin != PortOrigin::Fixed;
#endif
        statuses.append(status);
    }
    return statuses;
}
