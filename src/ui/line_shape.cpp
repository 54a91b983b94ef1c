#include "ui/line_shape.h"

#include <QPainter>
#include <QPen>

LineShape::LineShape(QPoint from, QPoint to, QWidget* parent) : QWidget(parent), from_(from), to_(to)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void LineShape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // One logical pixel, unsmoothed, so that it scales with the window.
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::SolidLine));
    painter.drawLine(from_, to_);
}
