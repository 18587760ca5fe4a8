#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

class QQmlEngine;
class QWindow;
class Router;

// Building views leaves garbage in the QML engine's heap, and that garbage
// holds C++ memory too (about 9 MiB once the dashboard is up) until the
// engine happens to collect it, which an idle window never makes it do.
// Once the views have settled (nothing built for a few seconds), this
// collects the garbage and gives the freed heap back to the system.
class HeapRelease : public QObject
{
    Q_OBJECT

public:
    explicit HeapRelease(QQmlEngine &engine, std::chrono::milliseconds settle = std::chrono::seconds(3),
                         QObject *parent = nullptr);

    // Starts (or restarts) the wait: call after views were built or dropped.
    void schedule();
    // Also schedules whenever the router changes pages or `window` is hidden.
    void watch(Router *router, QWindow *window);

    // What the wait ends in: the engine's garbage collected, the process's
    // free heap returned.
    static void releaseNow(QQmlEngine &engine);

Q_SIGNALS:
    void released();

private:
    QPointer<QQmlEngine> m_engine;
    QTimer m_settle;
};
