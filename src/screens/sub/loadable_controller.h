#pragma once

#include "state/async_state.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <exception>

// The common part of a screen that loads one value itself: what its AsyncView
// shows (spinner, error with retry, or the value) and the failure texts.
class LoadableController : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool hasValue READ hasValue NOTIFY loadStateChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY loadStateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY loadStateChanged)

public:
    explicit LoadableController(QObject *parent = nullptr);

    bool hasValue() const { return m_hasValue; }
    bool hasError() const { return m_hasError; }
    QString errorText() const { return m_errorText; }

    // Loads when the screen is first shown: only while there is neither a value nor an error.
    Q_INVOKABLE void ensureLoaded();
    // Starts a (re)load; its outcome becomes the held state.
    Q_INVOKABLE void load();

    // The panel's message for an ApiException, the failure's own text
    // otherwise, or `fallback` when it has none.
    static QString failureText(std::exception_ptr error, const QString &fallback);

Q_SIGNALS:
    void loadStateChanged();
    // A text for the transient message bar; only sent while the screen exists.
    void message(const QString &text);

protected:
    virtual void startLoad() = 0;

    template <typename T>
    void publish(const AsyncState<T> &state)
    {
        publishFlags(state.hasData(), state.error());
    }

private:
    void publishFlags(bool hasValue, const std::exception_ptr &error);

    bool m_hasValue = false;
    bool m_hasError = false;
    QString m_errorText;
};
