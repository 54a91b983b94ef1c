#include "serial/port_map.h"

#include "serial/port_assignment.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <optional>

namespace {

// The mappings someone wrote down, in order of precedence.
struct ExplicitSource {
    PortOrigin origin;
    QString (*lookup)(const PortSources&, int port);
};

constexpr std::array kExplicitSources{
    ExplicitSource{PortOrigin::CommandLine, [](const PortSources& s, int port) { return s.commandLine.value(port); }},
    ExplicitSource{PortOrigin::Environment,
                   [](const PortSources& s, int port) { return s.environment ? s.environment(port) : QString(); }},
    ExplicitSource{PortOrigin::File, [](const PortSources& s, int port) { return s.file.value(port); }},
};

// Kernel names of the adapters taken automatically: USB serial converters and
// USB modems (CDC ACM).
constexpr std::array kAdapterPrefixes{u"ttyUSB", u"ttyACM"};

std::optional<PortTarget> ExplicitTarget(int port, const PortSources& sources)
{
    for (const ExplicitSource& source : kExplicitSources) {
        const QString device = source.lookup(sources, port);
        if (!device.isEmpty())
            return PortTarget{device, source.origin};
    }
    return std::nullopt;
}

// Numbers inside names compare by value: ttyUSB2 comes before ttyUSB10.
bool NaturalLess(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            const qsizetype startA = i;
            const qsizetype startB = j;
            while (i < a.size() && a[i].isDigit())
                ++i;
            while (j < b.size() && b[j].isDigit())
                ++j;
            const QStringView numberA = a.sliced(startA, i - startA);
            const QStringView numberB = b.sliced(startB, j - startB);
            if (numberA.size() != numberB.size())
                return numberA.size() < numberB.size();
            if (numberA != numberB)
                return numberA < numberB;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

bool Named(const FoundPort& adapter, const QStringList& devices)
{
    return devices.contains(adapter.systemLocation) || (!adapter.byId.isEmpty() && devices.contains(adapter.byId));
}

}  // namespace

QString AdapterDevice(const FoundPort& adapter)
{
    return adapter.byId.isEmpty() ? adapter.systemLocation : adapter.byId;
}

QList<FoundPort> Adapters(const QList<FoundPort>& found)
{
    QList<FoundPort> adapters;
    std::copy_if(found.begin(), found.end(), std::back_inserter(adapters), [](const FoundPort& port) {
        return std::any_of(kAdapterPrefixes.begin(), kAdapterPrefixes.end(),
                           [&port](QStringView prefix) { return port.portName.startsWith(prefix); });
    });
    std::sort(adapters.begin(), adapters.end(),
              [](const FoundPort& a, const FoundPort& b) { return NaturalLess(AdapterDevice(a), AdapterDevice(b)); });
    return adapters;
}

PortTarget MapPort(int port, const PortSources& sources)
{
    if (const auto target = ExplicitTarget(port, sources))
        return *target;
    const PortTarget fixed{QStringLiteral("/dev/ttyS%1").arg(port - 1), PortOrigin::Fixed};
    if (port < kFirstPortEntry || port > kLastPortEntry)
        return fixed;

    QList<int> free;
    QStringList named;
    for (int n = kFirstPortEntry; n <= kLastPortEntry; ++n) {
        if (const auto target = ExplicitTarget(n, sources))
            named.append(target->device);
        else
            free.append(n);
    }
    QList<FoundPort> adapters = Adapters(sources.found);
    adapters.removeIf([&named](const FoundPort& adapter) { return Named(adapter, named); });
    const qsizetype rank = free.indexOf(port);
    if (rank < adapters.size())
        return {AdapterDevice(adapters[rank]), PortOrigin::Adapter};
    return fixed;
}
