#include "serial/reply_wakeup.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kBitsPerCharacter = 10;
constexpr int kLargestReadMinimum = 255;
constexpr int kLatestFirstLookMs = 100;
}  // namespace

int ReplyWakeCount(framing::ReplyShape shape, qsizetype taken)
{
    const qsizetype firstMark = std::min(framing::kExceptionReplyLength, shape.length);
    qsizetype mark = framing::kMaxFrameLength + 1;
    if (taken < firstMark)
        mark = firstMark;
    else if (taken < shape.length)
        mark = shape.length;
    return static_cast<int>(std::clamp<qsizetype>(mark - taken, 1, kLargestReadMinimum));
}

int LineMs(int characters, qint32 baud)
{
    if (baud <= 0)
        return 0;
    return static_cast<int>(std::ceil(double(characters) * kBitsPerCharacter * 1000.0 / baud));
}

int FirstLookMs(int silenceMs, int replyMs)
{
    return std::min(silenceMs + replyMs, std::max(silenceMs, kLatestFirstLookMs));
}
