#pragma once
#include <QObject>
#include <QTimer>

class QWidget;

// On X11 with shared-memory images, Qt makes the first paint over anything
// shown since the last round trip to the X server wait for one (so that the
// server is done reading the image before it is drawn into again). The paint
// that shows a reply would pay that round trip. Taken here instead, on the
// turn of the event loop after a frame, it is paid while the sensor is still
// answering. Elsewhere (another platform, frames over the socket, an image
// with alpha) this does nothing.
class FramePresync : public QObject {
public:
    // For `window`, a top-level widget.
    explicit FramePresync(QWidget& window);

    // Where the round trip is Qt's: X11 with shared-memory images.
    static bool AppliesTo(const QString& platform, bool framesOverSocket);

    // The window has handled an update request: a frame may have gone out.
    void FrameShown();
    // Round trips taken so far.
    int Taken() const { return taken_; }

private:
    void Presync();

    QWidget& window_;
    QTimer next_;
    bool enabled_ = false;
    int taken_ = 0;
};
