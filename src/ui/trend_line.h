#pragma once
#include "ui/trend_reading.h"

#include <QList>
#include <QPointF>
#include <QtGlobal>
#include <cstddef>
#include <vector>

// The points of the CO2 line for readings[begin, end), x in milliseconds since
// the epoch, y in ppm. Readings are grouped into columns bucketMs wide, counted
// from the epoch so that a column keeps its readings while the view slides; a
// column of one or two readings gives them as they are, a fuller one its lowest
// and its highest in time order. The chart then draws at most two points a
// pixel however long the run, and every peak stays visible.
QList<QPointF> LinePoints(const std::vector<TrendReading>& readings, std::size_t begin, std::size_t end,
                          qint64 bucketMs);
