#include "components/speed_chart_path.h"

#include <algorithm>
#include <cmath>

namespace SpeedChartPath {

QPainterPath build(const std::deque<double> &series, double peak, QSizeF size, int capacity)
{
    QPainterPath path;
    const int count = int(series.size());
    if (count < 2 || capacity < 2 || peak <= 0 || size.isEmpty())
        return path;
    const double step = size.width() / (capacity - 1);
    const int first = std::max(0, count - capacity);
    for (int i = first; i < count; ++i) {
        const double x = size.width() - step * (count - 1 - i);
        // Whole pixels: the lines are drawn without antialiasing, and a path
        // that differs from the last one only below a pixel needs no repaint.
        const double y = std::round(size.height() * (1.0 - std::clamp(series[i] / peak, 0.0, 1.0)));
        if (i == first)
            path.moveTo(x, y);
        else
            path.lineTo(x, y);
    }
    return path;
}

double scaleTop(const std::deque<double> &a, const std::deque<double> &b, double floor)
{
    double top = floor;
    for (const double value : a)
        top = std::max(top, value * 1.15);
    for (const double value : b)
        top = std::max(top, value * 1.15);
    return top;
}

} // namespace SpeedChartPath
