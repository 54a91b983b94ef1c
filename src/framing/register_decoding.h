#pragma once
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

namespace framing {

inline constexpr int kValueBoxes = 8;
inline constexpr int kCo2Box = 0;         // CO2含量
inline constexpr int kAlarmLimitBox = 5;  // 报警上限值

// One register as its value box reads it: the raw value with 65535 taken as
// 0, signed where the box's rule says so (CO2 and offset above 20000, range
// maximum above 32768). The range scale's value counts ten-thousandths.
struct BoxValue {
    int box;
    int value;
    bool operator==(const BoxValue&) const = default;
};

// What one read reply gives the value boxes, in pair order: the values of the
// boxes the pairs reach (box index from the first register), and the boxes
// whose text turns black (by pair number, not box index).
struct RegisterDecoding {
    std::vector<BoxValue> values;
    std::vector<int> blackBoxes;
};

// Box offset from the first-register entry: 0 for w = 0, else 2 * (w - 1), w the
// entry's whole part; 0 for an entry that does not read as a number.
long long BoxOffset(QStringView startIdText);

// Decodes the register pairs of a function-3 reply. Reads byte 2 as the byte
// count and the pairs from byte 3 on; a byte missing at the end keeps the value
// it had in the pair before.
RegisterDecoding DecodeRegisters(QByteArrayView reply, QStringView startIdText);

// The text value box `value.box` (0 to 7) shows for its value: decimal ("400",
// "-100"), the range scale as "#0.0000" ("1.0000"). Every text of a value, the
// window's and the record's, is made here.
QString ValueText(const BoxValue& value);

// The value a decoding gives `box`; none when the read did not reach it.
std::optional<int> ValueOf(const RegisterDecoding& decoding, int box);

}  // namespace framing
