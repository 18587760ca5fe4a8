#pragma once

#include "state/app_state_selector.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

// The selected node as the dashboard header shows it. Its latency changes in
// place, so the values are compared, not the node object.
struct SelectedNodeSnapshot
{
    bool present = false;
    QString name;
    QString region;
    int latencyMs = -1;

    static SelectedNodeSnapshot from(const AppState &state);
    bool operator==(const SelectedNodeSnapshot &) const = default;
};

class SelectedNodeSelector : public AppStateSelector<SelectedNodeSnapshot>
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool present READ present NOTIFY valueChanged)
    Q_PROPERTY(QString name READ name NOTIFY valueChanged)
    Q_PROPERTY(QString region READ region NOTIFY valueChanged)
    Q_PROPERTY(int latencyMs READ latencyMs NOTIFY valueChanged)

public:
    using AppStateSelector::AppStateSelector;

    bool present() const { return value().present; }
    QString name() const { return value().name; }
    QString region() const { return value().region; }
    int latencyMs() const { return value().latencyMs; }
};
