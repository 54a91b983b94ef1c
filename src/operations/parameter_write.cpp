#include "operations/parameter_write.h"

#include "framing/entry_number.h"
#include "operations/context.h"
#include "operations/request.h"

#include <QLineEdit>
#include <optional>

using namespace framing;

namespace {

// The register value an entry is sent as: held in single precision, row 0
// scaled by 10000, negatives in two's complement, rounded half to even.
// Nothing when the entry is refused.
std::optional<std::uint16_t> RegisterValue(const QString& entry, int row)
{
    const auto number = ReadNumber(entry);
    if (!number)
        return std::nullopt;
    float v = Single(*number);
    if (!(v >= -65535.0f && v <= 65535.0f))
        return std::nullopt;
    if (row == 0)
        v = Single(static_cast<double>(v) * 10000.0);
    if (v < 0)
        v = Single(static_cast<double>(v) + 65536.0);
    const double r = RoundHalfEven(v);
    // Beyond 16 bits (row 0 above about 6.5535, or a small negative that
    // rounds to 65536) there is no register value to send.
    if (!(r >= 0 && r <= 65535))
        return std::nullopt;
    return static_cast<std::uint16_t>(r);
}

}  // namespace

void ParameterWrite(Context& c, int row)
{
    if (row < 0 || row >= kParameterRows)
        return;
    const auto value = RegisterValue(c.ui.txtValue[static_cast<std::size_t>(row + 2)]->text(), row);
    if (!value) {
        c.Show(QStringLiteral("你输入的值有误!"));
        return;
    }
    SendRequest(c, RequestKind::ParameterWrite, ParameterWriteFrame(row, *value));
}
