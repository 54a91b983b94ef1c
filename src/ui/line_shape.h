#pragma once
#include <QPoint>
#include <QWidget>

// A line shape: one solid pixel-wide line in the window-text colour between
// two points of its own rectangle. It takes no focus and no clicks.
class LineShape : public QWidget {
public:
    LineShape(QPoint from, QPoint to, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPoint from_;
    QPoint to_;
};
