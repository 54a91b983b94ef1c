#include "ui/fonts.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QResource>
#include <QStringList>

namespace {

// The faces built into the program (src/ui/fonts/): the faces cut down by
// scripts/fonts.sh to the characters the tool shows. Loading the CJK one
// reads about 100 KB where the installed collection, whose faces share one
// 19 MB file, has its large character map and layout tables read for the same
// few hundred glyphs; the two Latin ones save a few hundred KB together.
// All three are added at the first call: adding a face empties Qt's cache of
// loaded faces, so one added later would have the others loaded again.
struct BuiltIn {
    QString ui, unit, traffic;  // empty where a face did not load
};

// The face is handed over where it lies in the program, not copied: only the
// pages its glyphs are read from are ever loaded.
QString Add(const QString& path)
{
    const QResource resource(path);
    if (!resource.isValid())
        return {};
    const int id = resource.compressionAlgorithm() == QResource::NoCompression
                       ? QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
                           reinterpret_cast<const char*>(resource.data()), static_cast<qsizetype>(resource.size())))
                       : QFontDatabase::addApplicationFont(path);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
}

const BuiltIn& BuiltInFamilies()
{
    static const BuiltIn families{Add(QStringLiteral(":/fonts/ui_cjk.otf")), Add(QStringLiteral(":/fonts/unit.otf")),
                                  Add(QStringLiteral(":/fonts/traffic.ttf"))};
    return families;
}

// The first of the preferred families that is installed, or none.
QString FirstInstalled(std::initializer_list<const char*> preferred)
{
    const QStringList installed = QFontDatabase::families();
    for (const char* name : preferred) {
        if (installed.contains(QLatin1String(name)))
            return QLatin1String(name);
    }
    return {};
}

}  // namespace

// The face for every text but "PPM": one that has the Chinese glyphs, best
// with half-width Latin letters and spaces, the metrics the window was laid
// out in (the gap in "将地址       改为" must hold the address box). 12 pixels
// is the old 9-point face at 96 dpi; pixels rather than points keep text and
// boxes in step whatever the screen's dpi.
QFont UiFont()
{
    QString family = BuiltInFamilies().ui;
    if (family.isEmpty())
        family = FirstInstalled(
            {"Noto Sans Mono CJK SC", "SimSun", "Noto Sans CJK SC", "WenQuanYi Micro Hei", "Microsoft YaHei"});
    if (family.isEmpty()) {
        const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
        family = chinese.isEmpty() ? QFont().family() : chinese.first();
    }
    QFont font(family);
    font.setPixelSize(12);
    // The window's texts need no shaping (no ligatures, marks or joining
    // scripts): unshaped, a text costs a look-up in the face's character map
    // instead of a pass through HarfBuzz, for the same pixels.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// "PPM": a light serif titling face, 10.5 points (14 pixels at 96 dpi).
// Where the original face is missing, Linux Libertine's display cut stands in
// (built in): a classical roman with fine hairlines, close in spirit and colour.
QFont UnitFont()
{
    QString family = FirstInstalled({"Perpetua Titling MT"});
    if (family.isEmpty())
        family = BuiltInFamilies().unit;
    if (family.isEmpty())
        family = FirstInstalled({"Linux Libertine Display O", "Linux Libertine O"});
    QFont font;
    font.setStyleHint(QFont::Serif);
    if (!family.isEmpty())
        font.setFamily(family);
    font.setPixelSize(14);
    font.setWeight(QFont::Light);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

// The two traffic boxes hold hexadecimal digits only. The CJK face's tall
// line spacing shows only two and a half lines of a reply in txtState's
// 49 pixels; a Latin monospace face of the same 6-pixel advance, DejaVu Sans
// Mono (built in), shows the whole 21-byte reply, three
// lines, as the box was sized for.
QFont TrafficFont()
{
    const QString builtIn = BuiltInFamilies().traffic;
    QFont font(builtIn.isEmpty() ? QStringLiteral("DejaVu Sans Mono") : builtIn);
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(10);
    font.setStyleStrategy(QFont::PreferNoShaping);  // as UiFont
    return font;
}
