#include "ui/pictures.h"

#include <QIcon>
#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

namespace {

struct IndicatorColours {
    QColor square;  // transparent: no square behind the disc
    QColor disc;
    QColor rim;
    QColor highlight;
};

IndicatorColours ColoursOf(Indicator which)
{
    const QColor panelGrey(212, 208, 200);
    switch (which) {
    case Indicator::Connected: return {panelGrey, QColor(40, 250, 2), QColor(16, 120, 0), QColor(255, 255, 255)};
    case Indicator::Busy: return {panelGrey, QColor(250, 238, 2), QColor(112, 104, 0), QColor(255, 255, 200)};
    case Indicator::NotConnected: break;
    }
    return {Qt::transparent, QColor(255, 0, 0), QColor(0, 0, 0), QColor(255, 255, 255)};
}

// The icon in a 48-unit square: a wall-mounted sensor housing with a
// display window showing an O=C=O molecule, vent slots and a status lamp.
void DrawSensor(QPainter& p)
{
    const QColor outline(58, 68, 80);

    QLinearGradient body(0, 4, 0, 44);
    body.setColorAt(0, QColor(248, 250, 252));
    body.setColorAt(1, QColor(192, 202, 212));
    p.setPen(QPen(outline, 1.6));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(3, 4, 42, 40), 7, 7);

    // Display window.
    p.setPen(QPen(outline, 1.2));
    p.setBrush(QColor(214, 242, 246));
    p.drawRoundedRect(QRectF(8, 10, 32, 22), 3, 3);

    // The molecule: double bonds first, then the atoms over their ends.
    const QPointF carbon(24, 21);
    const QPointF oxygenLeft(12, 21);
    const QPointF oxygenRight(36, 21);
    p.setPen(QPen(QColor(40, 44, 52), 1.4, Qt::SolidLine, Qt::RoundCap));
    for (const double dy : {-1.6, 1.6}) {
        p.drawLine(oxygenLeft + QPointF(0, dy), carbon + QPointF(0, dy));
        p.drawLine(carbon + QPointF(0, dy), oxygenRight + QPointF(0, dy));
    }
    p.setPen(QPen(QColor(30, 30, 34), 0.8));
    p.setBrush(QColor(70, 74, 82));
    p.drawEllipse(carbon, 4.0, 4.0);
    p.setPen(QPen(QColor(120, 10, 10), 0.8));
    p.setBrush(QColor(222, 40, 40));
    p.drawEllipse(oxygenLeft, 3.6, 3.6);
    p.drawEllipse(oxygenRight, 3.6, 3.6);

    // Vent slots and the status lamp along the bottom.
    p.setPen(QPen(outline, 1.6, Qt::SolidLine, Qt::RoundCap));
    for (const double x : {10.0, 16.0, 22.0})
        p.drawLine(QPointF(x, 38), QPointF(x + 3, 38));
    p.setPen(QPen(QColor(16, 100, 0), 0.8));
    p.setBrush(QColor(40, 220, 2));
    p.drawEllipse(QPointF(36, 38), 2.4, 2.4);
}

}  // namespace

QImage IndicatorImage(Indicator which)
{
    const IndicatorColours c = ColoursOf(which);
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(c.square);

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.rim, 1.2));
    p.setBrush(c.disc);
    p.drawEllipse(QRectF(1.6, 1.6, 12.8, 12.8));
    p.setPen(Qt::NoPen);
    p.setBrush(c.highlight);
    p.drawEllipse(QRectF(4.0, 3.6, 4.2, 3.2));
    return image;
}

bool IndicatorIsOpaque(Indicator which) { return ColoursOf(which).square.alpha() == 255; }

QList<QSize> IconSizes() { return {QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48), QSize(240, 229)}; }

QImage IconImage(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The drawing is square; a non-square size centres it on the short side.
    const double side = std::min(size.width(), size.height());
    p.translate((size.width() - side) / 2.0, (size.height() - side) / 2.0);
    p.scale(side / 48.0, side / 48.0);
    DrawSensor(p);
    return image;
}

namespace {

int Area(QSize s) { return s.width() * s.height(); }

// The size of IconSizes() that QIcon takes for a request, as it does for
// pixmaps added to it: the smallest at least as large as asked, else the largest.
QSize BestSize(QSize asked)
{
    QSize smallestLargeEnough;
    QSize largest;
    for (const QSize& size : IconSizes()) {
        if (Area(size) >= Area(asked) && (smallestLargeEnough.isEmpty() || Area(size) < Area(smallestLargeEnough)))
            smallestLargeEnough = size;
        if (largest.isEmpty() || Area(size) > Area(largest))
            largest = size;
    }
    return smallestLargeEnough.isEmpty() ? largest : smallestLargeEnough;
}

// The program icon, drawn one size at a time when that size is first asked
// for. Drawing all five took 4-8 ms of start-up, most of it the 240 x 229
// picture (large enough for the painter to hand its fills to a pool of
// threads it starts first), while a window title shows one small size. Each
// size drawn goes into an ordinary QIcon, which answers every request: the
// size it picks is the one drawn for it, so what comes back is what an icon
// holding all five sizes gives.
class ProgramIconEngine : public QIconEngine {
public:
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Drawn(size).pixmap(size, mode, state);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        Drawn(rect.size() * ratio).paint(painter, rect, Qt::AlignCenter, mode, state);
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        QSize actual = BestSize(size);
        if (actual.width() > size.width() || actual.height() > size.height())
            actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }

    // Like an icon whose five pixmaps were added for the normal mode, off state.
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return mode == QIcon::Normal && state == QIcon::Off ? IconSizes() : QList<QSize>();
    }

    QIconEngine* clone() const override { return new ProgramIconEngine(*this); }
    QString key() const override { return QStringLiteral("ProgramIconEngine"); }

private:
    const QIcon& Drawn(QSize asked)
    {
        const QSize size = BestSize(asked);
        if (!drawn_.availableSizes().contains(size))
            drawn_.addPixmap(QPixmap::fromImage(IconImage(size)));
        return drawn_;
    }

    QIcon drawn_;
};

}  // namespace

QIcon ProgramIcon() { return QIcon(new ProgramIconEngine); }
