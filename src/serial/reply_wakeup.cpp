#include "serial/reply_wakeup.h"

#include <algorithm>

namespace {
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

int FirstLookMs(int silenceMs, int replyMs)
{
    return std::min(silenceMs + replyMs, std::max(silenceMs, kLatestFirstLookMs));
}
