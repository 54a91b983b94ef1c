#include "ui/fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace {

// The window's CJK face cut down at build time to the characters the tool
// shows. Loading it reads about 100 KB where the installed collection, whose
// faces share one 19 MB file, has its large character map and layout tables
// read for the same few hundred glyphs. Empty when the build had no subset.
QString BuiltInFamily()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/ui_cjk.otf"));
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

}  // namespace

// The face for every text but "PPM": one that has the Chinese glyphs, best
// with half-width Latin letters and spaces, the metrics the window was laid
// out in (the gap in "将地址       改为" must hold the address box). 12 pixels
// is the old 9-point face at 96 dpi; pixels rather than points keep text and
// boxes in step whatever the screen's dpi.
QFont UiFont()
{
    QString family = BuiltInFamily();
    if (family.isEmpty()) {
        static const char* const preferred[] = {"Noto Sans Mono CJK SC", "SimSun", "Noto Sans CJK SC",
                                                "WenQuanYi Micro Hei", "Microsoft YaHei"};
        const QStringList installed = QFontDatabase::families();
        for (const char* name : preferred) {
            if (installed.contains(QLatin1String(name))) {
                family = QLatin1String(name);
                break;
            }
        }
    }
    if (family.isEmpty()) {
        const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
        family = chinese.isEmpty() ? QFont().family() : chinese.first();
    }
    QFont font(family);
    font.setPixelSize(12);
    return font;
}

// "PPM": a light serif titling face, 10.5 points (14 pixels at 96 dpi).
// Where the original face is missing, Linux Libertine's display cut stands in:
// a classical roman with fine hairlines, close in spirit and colour.
QFont UnitFont()
{
    static const char* const preferred[] = {"Perpetua Titling MT", "Linux Libertine Display O", "Linux Libertine O"};
    const QStringList installed = QFontDatabase::families();
    QFont font;
    font.setStyleHint(QFont::Serif);
    for (const char* name : preferred) {
        if (installed.contains(QLatin1String(name))) {
            font.setFamily(QLatin1String(name));
            break;
        }
    }
    font.setPixelSize(14);
    font.setWeight(QFont::Light);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

// The two traffic boxes hold hexadecimal digits only. The CJK face's tall
// line spacing shows only two and a half lines of a reply in txtState's
// 49 pixels; a Latin monospace face of the same 6-pixel advance shows the
// whole 21-byte reply, three lines, as the box was sized for.
QFont TrafficFont()
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(10);
    return font;
}
