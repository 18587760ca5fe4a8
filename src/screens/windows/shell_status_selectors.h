#pragma once

#include "state/app_state_selector.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

// What the full sidebar's status card shows: it changes once a second while
// the proxy runs, not on every notification.
struct SidebarStatusSnapshot
{
    bool connected = false;
    QString durationText;

    static SidebarStatusSnapshot from(const AppState &state);
    bool operator==(const SidebarStatusSnapshot &) const = default;
};

// What the icon sidebar's status tile shows.
struct CompactStatusSnapshot
{
    bool connected = false;

    static CompactStatusSnapshot from(const AppState &state) { return {state.connected()}; }
    bool operator==(const CompactStatusSnapshot &) const = default;
};

class SidebarStatusSelector : public AppStateSelector<SidebarStatusSnapshot>
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool connected READ connected NOTIFY valueChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY valueChanged)

public:
    using AppStateSelector::AppStateSelector;

    bool connected() const { return value().connected; }
    QString durationText() const { return value().durationText; }
};

class CompactStatusSelector : public AppStateSelector<CompactStatusSnapshot>
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool connected READ connected NOTIFY valueChanged)

public:
    using AppStateSelector::AppStateSelector;

    bool connected() const { return value().connected; }
};
