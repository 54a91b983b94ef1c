/*
 * Merges replies that start together into what the master reads: equal ones pass unchanged, others
 * are ANDed byte by byte.
 */
#include "bus.h"

#include <algorithm>

namespace co2sim {

Bytes Overlap(const std::vector<Bytes>& replies)
{
    if (replies.empty())
        return {};
    if (std::all_of(replies.begin(), replies.end(), [&](const Bytes& r) { return r == replies.front(); }))
        return replies.front();
    Bytes heard;
    for (const Bytes& reply : replies) {
        for (std::size_t i = 0; i < reply.size(); ++i) {
            if (i < heard.size())
                heard[i] &= reply[i];
            else
                heard.push_back(reply[i]);
        }
    }
    // Inverting the last CRC byte is sure to break the match.
    if (HasGoodCrc(heard))
        heard.back() ^= 0xFF;
    return heard;
}

}  // namespace co2sim
