/*
 * Builds the record's CSV text. Header and rows both end in Joined, which passes each field
 * through CsvField and adds the line end. A row has its leading columns first, then one field per
 * value box, empty or not, so it always lines up with the header.
 */
#include "operations/record_row.h"

#include <QStringList>
#include <array>
#include <cstdlib>

using framing::RequestKind;

namespace {

const QLatin1StringView kLineEnd("\r\n");

// Columns up to the outcome; the value columns follow in box order.
constexpr std::array kLeadingColumns = {"time", "port", "kind", "request", "reply", "outcome"};
// The position is the box number: Values stores box n at index n, so a name moved here would head
// another box's figures.
constexpr std::array<const char*, framing::kValueBoxes> kValueColumns = {
    "co2_ppm", "da_output", "range_scale", "offset", "range_max", "alarm_limit", "da_max", "da_min"};

QString Joined(const QStringList& fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString& field : fields)
        quoted << CsvField(field);
    return quoted.join(QLatin1Char(',')) + kLineEnd;
}

// Only a sound read says what the registers hold; any other row leaves the
// value columns empty whatever decoding it carries.
std::array<QString, framing::kValueBoxes> Values(const RecordRow& row)
{
    std::array<QString, framing::kValueBoxes> values;
    if (row.kind != RequestKind::RegisterRead || row.judgement.verdict != framing::Verdict::Sound)
        return values;
    // A box number outside the array is skipped; if a box comes twice, the later value stays.
    for (const framing::BoxValue& value : row.decoding.values)
        if (value.box >= 0 && value.box < framing::kValueBoxes)
            values[static_cast<std::size_t>(value.box)] = framing::ValueText(value);
    return values;
}

}  // namespace

QString KindName(RequestKind kind)
{
    switch (kind) {
    case RequestKind::RegisterRead: return QStringLiteral("read");
    case RequestKind::ParameterWrite: return QStringLiteral("write");
    case RequestKind::AddressChange: return QStringLiteral("address-change");
    case RequestKind::AddressRead: return QStringLiteral("address-read");
    }
    // Reached only by a value outside the enumerators; the cell is then empty.
    return {};
}

QString RecordTime(const QDateTime& time)
{
    const int offsetMinutes = time.offsetFromUtc() / 60;
    // The sign is handled apart from the digits, because -30 / 60 is 0 and would lose it. An
    // offset of -12600 s is -210 minutes: 210 / 60 and 210 % 60 give "-03:30".
    const int magnitude = std::abs(offsetMinutes);
    return time.toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz")
           + QStringLiteral("%1%2:%3")
                 .arg(QChar(offsetMinutes < 0 ? u'-' : u'+'))
                 .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
                 .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

QString HexBytes(QByteArrayView bytes) { return QString::fromLatin1(bytes.toByteArray().toHex(' ').toUpper()); }

QString ReplyCell(QByteArrayView reply)
{
    // Each byte is two digits and a space before the next.
    constexpr qsizetype kWholeBytes = (kReplyCellHexChars + 1) / 3;
    // The last byte has no space after it, hence the + 1: 2049 / 3 = 683 bytes, which take 683 * 3
    // - 1 = 2048 characters. A reply of 684 bytes is cut, and the note after it comes on top of
    // the limit.
    if (reply.size() <= kWholeBytes)
        return HexBytes(reply);
    return HexBytes(reply.first(kWholeBytes)) + QStringLiteral(" %1 (%2 bytes)").arg(QChar(0x2026)).arg(reply.size());
}

QString RecordHeader()
{
    QStringList names;
    for (const char* name : kLeadingColumns)
        names << QString::fromLatin1(name);
    for (const char* name : kValueColumns)
        names << QString::fromLatin1(name);
    return Joined(names);
}

QString RecordLine(const RecordRow& row) { return RecordLine(row, framing::VerdictName(row.judgement)); }

QString RecordLine(const RecordRow& row, const QString& outcome)
{
    // A view into row.request, not a copy; it is used only while row is alive.
    const QByteArrayView request(row.request.data(), static_cast<qsizetype>(row.request.size()));
    QStringList fields = {RecordTime(row.time), row.port, KindName(row.kind), HexBytes(request),
                          ReplyCell(row.reply), outcome};
    for (const QString& value : Values(row))
        fields << value;
    return Joined(fields);
}
