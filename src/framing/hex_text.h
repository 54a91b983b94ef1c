#pragma once
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <span>

namespace framing {

// Two uppercase hexadecimal digits with a leading zero: 10 -> "0A".
QString FormatHex(std::uint8_t byte);

// Request text for txtCommand: every byte followed by one space ("01 03 ... 0C ").
QString FrameText(std::span<const std::uint8_t> frame);

// Reply text for txtState: one space before every byte (" 01 03 ... EB").
QString ReplyText(QByteArrayView reply);

}  // namespace framing
