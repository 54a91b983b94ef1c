#include "reply_faults.h"

#include <algorithm>

namespace co2sim {

bool EveryNth(int n, long request) { return n > 0 && request % n == 0; }

std::uint8_t NeighbourAddress(std::uint8_t own)
{
    constexpr std::uint8_t kHighestSlave = 247;  // highest address a Modbus slave may have
    return own < kHighestSlave ? static_cast<std::uint8_t>(own + 1) : 1;
}

ReplyFaults FaultsFor(const Options& o, long request, std::uint8_t own)
{
    ReplyFaults f;
    f.wrongCount = EveryNth(o.wrongCountEvery, request);
    f.otherFunction = EveryNth(o.otherFunctionEvery, request);
    if (EveryNth(o.otherDeviceEvery, request))
        f.otherDevice = NeighbourAddress(own);
    f.badCrc = EveryNth(o.badCrcEvery, request);
    if (o.cutAfter > 0 && EveryNth(o.cutEvery, request))
        f.cutAfter = static_cast<std::size_t>(o.cutAfter);
    if (EveryNth(o.noiseEvery, request))
        f.noiseBefore = o.noiseBefore;
    return f;
}

Bytes Spoil(Bytes reply, const ReplyFaults& faults, const Bytes& trailing)
{
    // Faults that change the content keep the CRC right, so that only they are wrong.
    reply.resize(reply.size() - 2);
    if (faults.wrongCount && reply[1] == 3)  // a read's data reply (an exception has 0x83)
        ++reply[2];
    if (faults.otherFunction)
        reply[1] ^= 0x01;
    if (faults.otherDevice)
        reply[0] = *faults.otherDevice;
    AppendCrc(reply);
    if (faults.badCrc)
        reply.back() ^= 0xFF;

    if (faults.cutAfter)
        reply.resize(std::min(reply.size(), *faults.cutAfter));
    else
        reply.insert(reply.end(), trailing.begin(), trailing.end());
    reply.insert(reply.begin(), faults.noiseBefore.begin(), faults.noiseBefore.end());
    return reply;
}

}  // namespace co2sim
