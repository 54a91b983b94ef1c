// co2icons <folder>: writes the program icon files into <folder>: one PNG per
// size (co2tool-16.png ... co2tool-240x229.png) and co2tool.ico with all of them.
#include "ico_file.h"
#include "ui/pictures.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <cstdio>

namespace {

// Square sizes are named by width alone, others by both sides, so different sizes never share a
// file name.
QString PngName(QSize size)
{
    return size.width() == size.height() ? QStringLiteral("co2tool-%1.png").arg(size.width())
                                         : QStringLiteral("co2tool-%1x%2.png").arg(size.width()).arg(size.height());
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: co2icons <output folder>\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // Creates the folder itself with any missing parents; one that already exists is no error.
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "co2icons: cannot create %s\n", argv[1]);
        return 1;
    }

    QList<QImage> images;
    for (const QSize& size : IconSizes()) {
        const QImage image = IconImage(size);
        const QString path = dir.filePath(PngName(size));
        // The first failure ends the run with 1; PNGs written before it stay, and the .ico is not
        // touched.
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "co2icons: cannot write %s\n", qPrintable(path));
            return 1;
        }
        images.append(image);
    }

    QFile ico(dir.filePath(QStringLiteral("co2tool.ico")));
    // The icon is built only once the file is open; write returns -1 on an error.
    if (!ico.open(QIODevice::WriteOnly) || ico.write(IcoFile(images)) < 0) {
        std::fprintf(stderr, "co2icons: cannot write %s\n", qPrintable(ico.fileName()));
        return 1;
    }
    return 0;
}
