#pragma once
#include "framing/reply_judgement.h"

#include <QtGlobal>

// When the line's driver should report a reply readable, so that a reply
// costs a couple of wake-ups instead of one a byte.

// How many more bytes the driver should hold before it wakes the reader, while
// a reply of this shape is awaited and `taken` of its bytes have been read:
// first up to the length of an exception reply, then up to the whole reply,
// then past the longest frame (bytes beyond the reply's length with no good
// CRC end only by the silence or by that). At least 1, at most 255 (a
// terminal's largest read minimum).
int ReplyWakeCount(framing::ReplyShape shape, qsizetype taken);

// When to look first for a reply that may have stopped short of the first wake
// count: once a reply begun at once would be whole and silent (replyMs + silenceMs),
// but no later than 100 ms (or silenceMs where that is longer), so that a
// handful of bytes is still handed over soon after the silence.
int FirstLookMs(int silenceMs, int replyMs);
