#pragma once
#include <QByteArrayView>

namespace framing {

// A reply to a register read that may be shown as values: at least byte count
// + 5 bytes, a function code without the exception bit, and a CRC over the
// first byte count + 3 bytes that matches the two after them. An exception
// reply, a cut or a corrupted reply is not.
bool IsSoundReadReply(QByteArrayView reply);

}  // namespace framing
