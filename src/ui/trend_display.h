#pragma once

class QDateTime;
class QWidget;

// The trend window as the rest of the program sees it. The window itself, and
// Qt Charts with it, live in the module co2trend, loaded when the window is
// first asked for (see trend_module.h), so that start-up neither maps nor
// relocates the chart libraries.
class TrendDisplay {
public:
    virtual ~TrendDisplay() = default;

    // Every sound reading of CO2, in the order they come.
    virtual void AddReading(const QDateTime& when, int co2ppm) = 0;
    // The alarm limit as read from the sensor.
    virtual void SetAlarmLimit(int ppm) = 0;
    // The window, to show, raise and close it.
    virtual QWidget& Widget() = 0;
};
