#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

// How node quality reads on screen. A latency is absent or negative when the
// node was not measured or did not answer.
namespace NodeDisplayRules {

// "--" or "85ms".
QString latencyLabel(std::optional<int> latencyMs);
// Bars filled out of four: 4 up to 200 ms, 3 up to 300 ms, 2 above, 0 unmeasured.
int latencyBars(std::optional<int> latencyMs);
// The marker colour of a country code (exact, case-sensitive); grey for unknown codes.
QColor countryColor(const QString &iso);

} // namespace NodeDisplayRules

// The same rules for views; QML passes -1 for an absent latency.
class NodeDisplay : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE static QString latencyLabel(int latencyMs);
    Q_INVOKABLE static int latencyBars(int latencyMs);
    Q_INVOKABLE static QColor countryColor(const QString &iso) { return NodeDisplayRules::countryColor(iso); }
};
