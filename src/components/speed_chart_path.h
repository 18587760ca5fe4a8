#pragma once

#include <QPainterPath>
#include <QSizeF>

#include <deque>

// The chart's line for one direction: the newest sample at the right edge,
// `capacity` samples across the width (older ones to the left), zero at the
// bottom and `peak` at the top, heights on whole pixels. Nothing for fewer
// than two samples.
namespace SpeedChartPath {

QPainterPath build(const std::deque<double> &series, double peak, QSizeF size, int capacity);

// The top of the scale for both lines: the larger peak with some headroom,
// at least `floor` so that a trickle does not fill the height.
double scaleTop(const std::deque<double> &a, const std::deque<double> &b, double floor);

} // namespace SpeedChartPath
