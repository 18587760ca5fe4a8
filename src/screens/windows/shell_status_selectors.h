#pragma once

#include "state/app_state_selector.h"

#include <QtQml/qqmlregistration.h>

// Whether the proxy runs, for the sidebar's status card and the icon
// sidebar's tile: it changes when a connection starts or ends, not with the
// running time (the card binds that to the state's own once-a-second text,
// so the ticks re-read one text and not the whole card).
struct ConnectionStateSnapshot
{
    bool connected = false;

    static ConnectionStateSnapshot from(const AppState &state) { return {state.connected()}; }
    bool operator==(const ConnectionStateSnapshot &) const = default;
};

class ConnectionStateSelector : public AppStateSelector<ConnectionStateSnapshot>
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool connected READ connected NOTIFY valueChanged)

public:
    using AppStateSelector::AppStateSelector;

    bool connected() const { return value().connected; }
};
