#include "ui/frame_presync.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

FramePresync::FramePresync(QWidget& window) : window_(window)
{
    enabled_ = AppliesTo(QGuiApplication::platformName(), qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"));
    next_.setSingleShot(true);
    next_.setInterval(0);
    connect(&next_, &QTimer::timeout, this, &FramePresync::Presync);
}

bool FramePresync::AppliesTo(const QString& platform, bool framesOverSocket)
{
    return platform == QLatin1String("xcb") && !framesOverSocket;
}

void FramePresync::FrameShown()
{
    if (enabled_)
        next_.start();
}

// An empty paint over the whole window: Qt's X11 backing store takes its
// round trip as a paint begins, and the frame's own paint, when it comes,
// finds it taken. Nothing is drawn, so nothing changes on the screen.
void FramePresync::Presync()
{
    QBackingStore* store = window_.backingStore();
    const QWindow* handle = window_.windowHandle();
    // Only once the store has its image, which its first resize makes (an
    // update request before the window is exposed paints nothing). Beginning
    // a paint clears an image with alpha: not for such a window.
    if (!store || !handle || !handle->isExposed() || store->size().isEmpty() || handle->format().hasAlpha()
        || window_.testAttribute(Qt::WA_TranslucentBackground))
        return;
    store->beginPaint(QRegion(QRect(QPoint(), window_.size())));
    store->endPaint();
    ++taken_;
}
