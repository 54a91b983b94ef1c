/*
 * Queues outgoing bytes as timed pieces and writes them once due. Send cuts a buffer into pieces
 * and gives each a due time, WriteDue drains the front of the queue, and Deadline tells when the
 * front piece falls due.
 */
#include "transmitter.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace co2sim {

void Transmitter::Send(const Bytes& bytes, Clock::time_point start, const Pacing& pacing, std::function<void()> done)
{
    // Without a new piece, pieces_.back() below would hit an empty queue or replace an earlier
    // buffer's callback.
    if (bytes.empty())
        return;
    Clock::time_point t = pieces_.empty() ? start : std::max(start, end_);
    const std::size_t step = pacing.byteTime > Clock::duration::zero() ? 1
                             : pacing.pieceBytes > 0                   ? static_cast<std::size_t>(pacing.pieceBytes)
                                                                       : bytes.size();
    for (std::size_t at = 0; at < bytes.size(); at += step) {
        const std::size_t n = std::min(step, bytes.size() - at);
        const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(at);
        pieces_.push_back({t, Bytes(first, first + static_cast<std::ptrdiff_t>(n)), 0, {}});
        t += pacing.byteTime * static_cast<long>(n);
        // With 5 bytes, pieceBytes 2, a 1 ms byte time and a 10 ms gap, bytes fall due at 0, 1,
        // 12, 13 and 24 ms.
        const bool pieceEnds = pacing.pieceBytes > 0 && (at + n) % static_cast<std::size_t>(pacing.pieceBytes) == 0;
        if (pieceEnds && at + n < bytes.size())
            t += pacing.gap;
    }
    pieces_.back().done = std::move(done);
    end_ = t;
}

bool Transmitter::WriteDue(int fd, Clock::time_point now)
{
    while (!pieces_.empty() && pieces_.front().due <= now) {
        Piece& p = pieces_.front();
        const ssize_t n = ::write(fd, p.bytes.data() + p.written, p.bytes.size() - p.written);
        if (n < 0)
            return errno == EAGAIN || errno == EINTR;
        p.written += static_cast<std::size_t>(n);
        if (p.written < p.bytes.size())
            return true;  // the terminal is full; wait until it has room
        // Popping destroys the piece, so the callback is moved out first; it then runs with the
        // queue already updated and may call Send.
        auto done = std::move(p.done);
        pieces_.pop_front();
        if (done)
            done();
    }
    return true;
}

std::optional<Clock::time_point> Transmitter::Deadline() const
{
    if (pieces_.empty())
        return std::nullopt;
    return pieces_.front().due;
}

}  // namespace co2sim
