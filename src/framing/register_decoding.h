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

// What one read reply does to the value boxes, in pair order: the texts to
// write (box index and text) and the boxes whose text turns black (by pair
// number, not box index).
struct BoxWrite {
    int box;
    QString text;
    bool operator==(const BoxWrite&) const = default;
};
struct RegisterDecoding {
    std::vector<BoxWrite> writes;
    std::vector<int> blackBoxes;
};

// Box offset from the first-register entry: 0 for w = 0, else 2 * (w - 1), w the
// entry's whole part; 0 for an entry that does not read as a number.
long long BoxOffset(QStringView startIdText);

// Decodes the register pairs of a function-3 reply. Reads byte 2 as the byte
// count and the pairs from byte 3 on; a byte missing at the end keeps the value
// it had in the pair before.
RegisterDecoding DecodeRegisters(QByteArrayView reply, QStringView startIdText);

// The text a decoding writes into `box`; none when the read did not reach it.
std::optional<QString> BoxText(const RegisterDecoding& decoding, int box);

}  // namespace framing
