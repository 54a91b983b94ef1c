/*
 * Checks the four request boxes, narrows each entry to a byte and hands the finished frame to
 * SendRequest. A refused entry shows one message and ends the read before anything reaches the
 * exchange.
 */
#include "operations/register_read.h"

#include "framing/entry_number.h"
#include "operations/context.h"
#include "operations/request.h"

#include <QLineEdit>
#include <optional>

using namespace framing;

namespace {

// Named objects rather than literals in place, since CheckEntries picks one by pointer and null
// there means no failure.
const QString kStationMessage = QStringLiteral("你输入的设备地址格式有误!");
const QString kFunctionMessage = QStringLiteral("你输入的功能码格式有误!");
const QString kLengthMessage = QStringLiteral("你输入的数据长度格式有误!");
const QString kStartMessage = QStringLiteral("你输入的起始地址格式有误!");
const QString kLengthRangeMessage = QStringLiteral("你输入的数据长度格式有误,正确的值应该为1-8!");

struct ReadRequest {
    std::uint8_t station;
    std::uint8_t function;
    std::uint8_t firstRegister;
    std::uint8_t count;
};

// The entry checks in their order; the first that fails names its message.
// Numbers that read well but do not fit their frame byte are refused with the
// same entry's message: sending 0 in their place would read another device or
// other registers than asked.
std::optional<ReadRequest> CheckEntries(Context& c)
{
    const auto station = ReadNumber(c.ui.txtStationID->text());
    const auto function = ReadNumber(c.ui.txtFunID->text());
    const auto length = ReadNumber(c.ui.txtDataLength->text());
    const auto start = ReadNumber(c.ui.txtStartID->text());
    // The order matters: *length is read only after !length has been ruled out.
    const QString* failure = !station                 ? &kStationMessage
                             : !function              ? &kFunctionMessage
                             : !length                ? &kLengthMessage
                             : !start                 ? &kStartMessage
                             : WholePart(*length) > 8 ? &kLengthRangeMessage
                                                      : nullptr;
    if (failure) {
        c.Show(*failure);
        return std::nullopt;
    }

    // All four optionals hold a number from here on, so they can be dereferenced.
    const auto stationByte = AsByte(WholePart(*station));
    // Only the function code is rounded, half to even: 2.5 becomes 2 and 3.5 becomes 4.
    const auto functionByte = AsByte(RoundHalfEven(*function));
    const auto startByte = AsByte(WholePart(*start));
    const auto countByte = AsByte(WholePart(*length));
    // The start is tested before the length here, so when neither fits a byte the start's message
    // shows.
    failure = !stationByte    ? &kStationMessage
              : !functionByte ? &kFunctionMessage
              : !startByte    ? &kStartMessage
              : !countByte    ? &kLengthRangeMessage
                              : nullptr;
    if (failure) {
        c.Show(*failure);
        return std::nullopt;
    }
    return ReadRequest{*stationByte, *functionByte, *startByte, *countByte};
}

}  // namespace

bool RegisterRead(Context& c)
{
    // Cleared before the checks, so a refused entry leaves no earlier request text in the state.
    c.state.CmdText.clear();
    const auto request = CheckEntries(c);
    if (!request)
        return false;
    SendRequest(c, RequestKind::RegisterRead,
                RegisterReadFrame(request->station, request->function, request->firstRegister, request->count));
    // True means the entries were accepted, not that a request went out: on a closed port
    // SendRequest shows its own message and returns without sending.
    return true;
}
