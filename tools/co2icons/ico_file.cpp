/*
 * Builds the icon container in memory. IcoFile brings each image to 32-bit ARGB and passes it to
 * Dib32 and Dib8, which each return a complete bitmap: header, palette in the 8-bit case, pixels,
 * then the mask from Mask. The sizes of the bitmaps are known only once they exist, so the
 * directory with their offsets is written after they are made, and the data follows in the same
 * order.
 */
#include "ico_file.h"

#include <QtEndian>
#include <algorithm>
#include <cstdint>

namespace {

// Little-endian whatever the machine's own byte order: 0x0102 goes out as 02 01.
void Put16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void Put32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// Alpha 127 counts as transparent, 128 as opaque. Mask and Dib8 share this test, so the masked
// pixels are just those Dib8 paints black.
bool Transparent(QRgb pixel) { return qAlpha(pixel) < 128; }

// The AND mask: one bit a pixel, set where the screen shows through; rows
// bottom-up, each padded to four bytes.
QByteArray Mask(const QImage& argb)
{
    // Bits rounded up to whole 32-bit words: width 48 gives 79 / 32 = 2 words, 8 bytes, of which 6
    // carry pixels.
    const int stride = (argb.width() + 31) / 32 * 4;
    QByteArray mask;
    for (int y = argb.height() - 1; y >= 0; --y) {
        QByteArray row(stride, '\0');
        for (int x = 0; x < argb.width(); ++x) {
            // The leftmost pixel is the top bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1.
            if (Transparent(argb.pixel(x, y)))
                row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
        }
        mask += row;
    }
    return mask;
}

void PutInfoHeader(QByteArray& out, const QImage& image, int bitCount, int imageBytes, int coloursUsed)
{
    // The header's own length: nine 32-bit and two 16-bit fields.
    Put32(out, 40);
    Put32(out, static_cast<quint32>(image.width()));
    Put32(out, static_cast<quint32>(image.height() * 2));  // colour rows, then mask rows
    Put16(out, 1);
    Put16(out, static_cast<quint16>(bitCount));
    Put32(out, 0);  // uncompressed
    Put32(out, static_cast<quint32>(imageBytes));
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, static_cast<quint32>(coloursUsed));
    Put32(out, 0);
}

QByteArray Dib32(const QImage& argb)
{
    QByteArray pixels;
    for (int y = argb.height() - 1; y >= 0; --y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            // Blue first is the byte order of the format; at four bytes a pixel a row needs no
            // padding.
            pixels.append(static_cast<char>(qBlue(p)));
            pixels.append(static_cast<char>(qGreen(p)));
            pixels.append(static_cast<char>(qRed(p)));
            pixels.append(static_cast<char>(qAlpha(p)));
        }
    }
    const QByteArray mask = Mask(argb);
    QByteArray dib;
    PutInfoHeader(dib, argb, 32, static_cast<int>(pixels.size() + mask.size()), 0);
    return dib + pixels + mask;
}

// The 256-colour image: the picture over black (so that the mask's XOR
// leaves the screen untouched where it is transparent), reduced by Qt.
QByteArray Dib8(const QImage& argb)
{
    QImage flat(argb.size(), QImage::Format_RGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            const int a = qAlpha(p);
            // Scaling by alpha blends over black: red 200 at alpha 153 becomes 120.
            flat.setPixel(x, y, qRgb(qRed(p) * a / 255, qGreen(p) * a / 255, qBlue(p) * a / 255));
        }
    }
    QImage indexed = flat.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::PreferDither);
    QList<QRgb> table = indexed.colorTable();
    // The reduced palette need not hold exact black, yet the transparent pixels need an index for
    // it.
    int black = static_cast<int>(table.indexOf(qRgb(0, 0, 0)));
    if (black < 0) {
        if (table.size() < 256) {
            table.append(qRgb(0, 0, 0));
            black = static_cast<int>(table.size() - 1);
        } else {
            // A full table has no room, so the darkest entry gives way; the pixels that used it
            // turn black too.
            const auto darkest =
                std::min_element(table.begin(), table.end(), [](QRgb a, QRgb b) { return qGray(a) < qGray(b); });
            *darkest = qRgb(0, 0, 0);
            black = static_cast<int>(darkest - table.begin());
        }
        indexed.setColorTable(table);
    }

    const int stride = (argb.width() + 3) / 4 * 4;
    QByteArray pixels;
    for (int y = argb.height() - 1; y >= 0; --y) {
        QByteArray row(stride, '\0');
        for (int x = 0; x < argb.width(); ++x)
            row[x] = static_cast<char>(Transparent(argb.pixel(x, y)) ? black : indexed.pixelIndex(x, y));
        pixels += row;
    }
    QByteArray palette;
    // All 256 entries are written, unused ones as black, because the header promises 256 and the
    // pixels start right after them.
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
        palette.append(static_cast<char>(qBlue(c)));
        palette.append(static_cast<char>(qGreen(c)));
        palette.append(static_cast<char>(qRed(c)));
        palette.append('\0');
    }
    const QByteArray mask = Mask(argb);
    QByteArray dib;
    PutInfoHeader(dib, argb, 8, static_cast<int>(pixels.size() + mask.size()), 256);
    return dib + palette + pixels + mask;
}

struct Entry {
    QSize size;
    int bitCount;
    QByteArray data;
};

}  // namespace

QByteArray IcoFile(const QList<QImage>& images)
{
    QList<Entry> entries;
    for (const QImage& image : images) {
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        entries.append({argb.size(), 32, Dib32(argb)});
        entries.append({argb.size(), 8, Dib8(argb)});
    }

    QByteArray out;
    Put16(out, 0);  // reserved
    Put16(out, 1);  // icon
    Put16(out, static_cast<quint16>(entries.size()));
    // Where the first bitmap starts: 6 header bytes plus 16 an entry. Two images make four
    // entries, so 6 + 64 = 70.
    quint32 offset = 6 + 16 * static_cast<quint32>(entries.size());
    for (const Entry& e : entries) {
        // A side of 256 is written as 0; ours are all smaller.
        out.append(static_cast<char>(e.size.width() % 256));
        out.append(static_cast<char>(e.size.height() % 256));
        out.append('\0');  // colour count: 0 for 256 colours and more
        out.append('\0');
        Put16(out, 1);
        Put16(out, static_cast<quint16>(e.bitCount));
        Put32(out, static_cast<quint32>(e.data.size()));
        Put32(out, offset);
        offset += static_cast<quint32>(e.data.size());
    }
    for (const Entry& e : entries)
        out += e.data;
    return out;
}
