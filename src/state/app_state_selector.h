#pragma once

#include "state/app_state.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>

// Listens to one AppState and announces `valueChanged` only when the snapshot
// its subclass takes differs from the last one. This keeps the once-a-second
// proxy ticker and the stream of latency results from rebuilding whole views.
class AppStateSelectorBase : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged)

public:
    explicit AppStateSelectorBase(QObject *parent = nullptr);

    AppState *state() const { return m_state; }
    // Starts listening to `state`; the same state again does nothing.
    void setState(AppState *state);

    void classBegin() override {}
    // A selector declared in QML without an explicit state takes the scope's one.
    void componentComplete() override;

Q_SIGNALS:
    void valueChanged();
    void stateChanged();

protected:
    // Takes a new snapshot; returns true when it differs from the stored one
    // (and stores it).
    virtual bool takeSnapshot(const AppState &state) = 0;
    // Re-reads after a subclass changed what it selects, without announcing:
    // the owner rebuilds that part anyway.
    void resnapshot();

private:
    void handleChange();

    QPointer<AppState> m_state;
    QMetaObject::Connection m_connection;
};

// `Snapshot` is a small value type with `static Snapshot from(const AppState&)`
// and `operator==` comparing shared objects by identity and plain values by value.
template <typename Snapshot>
class AppStateSelector : public AppStateSelectorBase
{
public:
    using AppStateSelectorBase::AppStateSelectorBase;

    const Snapshot &value() const { return m_value; }

protected:
    bool takeSnapshot(const AppState &state) override
    {
        Snapshot next = Snapshot::from(state);
        if (m_hasValue && next == m_value)
            return false;
        m_value = std::move(next);
        m_hasValue = true;
        return true;
    }

private:
    Snapshot m_value{};
    bool m_hasValue = false;
};
