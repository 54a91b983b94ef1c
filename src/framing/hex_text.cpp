/*
 * Renders bytes as hex through one helper that appends two digits in place. The two frame texts
 * differ only in the side the space goes on, so both take three characters a byte.
 */
#include "framing/hex_text.h"

namespace framing {

namespace {
constexpr char kDigits[] = "0123456789ABCDEF";

void AppendHex(QString& out, std::uint8_t byte)
{
    out += QLatin1Char(kDigits[byte >> 4]);
    out += QLatin1Char(kDigits[byte & 0x0F]);
}
}  // namespace

QString FormatHex(std::uint8_t byte)
{
    QString text;
    AppendHex(text, byte);
    return text;
}

QString FrameText(std::span<const std::uint8_t> frame)
{
    QString text;
    text.reserve(static_cast<qsizetype>(frame.size()) * 3);
    for (std::uint8_t byte : frame) {
        AppendHex(text, byte);
        text += QLatin1Char(' ');
    }
    return text;
}

QString ReplyText(QByteArrayView reply)
{
    QString text;
    text.reserve(reply.size() * 3);
    for (char c : reply) {
        text += QLatin1Char(' ');
        // char may be signed; as an unsigned byte, 0x83 gives digit indexes 8 and 3.
        AppendHex(text, static_cast<std::uint8_t>(c));
    }
    return text;
}

}  // namespace framing
