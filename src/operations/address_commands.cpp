#include "operations/address_commands.h"

#include "framing/entry_number.h"
#include "operations/context.h"
#include "operations/request.h"

#include <QLineEdit>
#include <optional>
#include <utility>

using namespace framing;

namespace {

const QString kRangeMessage = QStringLiteral("请指定正确的设备地址，正确值范围为1-250!");

// The present and the new address, or nothing after the first failed check's
// message. Addresses that pass the range checks but do not fit a byte (a
// negative new address, a present address outside 0-255) get the range
// message too.
std::optional<std::pair<std::uint8_t, std::uint8_t>> CheckAddresses(Context& c)
{
    const auto present = ReadNumber(c.ui.txtSetID[0]->text());
    if (!present) {
        c.Show(QStringLiteral("你输入的原设备地址格式有误!"));
        return std::nullopt;
    }
    const auto target = ReadNumber(c.ui.txtSetID[1]->text());
    if (!target) {
        c.Show(QStringLiteral("你输入的目标设备地址格式有误!"));
        return std::nullopt;
    }
    const double from = WholePart(*present);
    const double to = WholePart(*target);
    if (from == 0 || to == 0) {
        c.Show(QStringLiteral("请指定正确的设备地址，正确值范围为1-250"));
        return std::nullopt;
    }
    const auto fromByte = AsByte(from);
    const auto toByte = AsByte(to);
    if (to > 250 || !fromByte || !toByte) {
        c.Show(kRangeMessage);
        return std::nullopt;
    }
    return std::pair{*fromByte, *toByte};
}

}  // namespace

void AddressChange(Context& c)
{
    const auto addresses = CheckAddresses(c);
    if (!addresses)
        return;
    SendRequest(c, RequestKind::AddressChange, AddressChangeFrame(addresses->first, addresses->second));
}

void AddressRead(Context& c) { SendRequest(c, RequestKind::AddressRead, AddressReadFrame()); }
