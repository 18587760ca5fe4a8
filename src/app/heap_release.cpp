/*
 * Runs a single-shot timer that each page change or hiding of the window restarts; when it runs
 * out, garbage is collected and free heap returned.
 */
#include "app/heap_release.h"

#include "app/router.h"

#include <QQmlEngine>
#include <QWindow>

#include <cstdlib> // defines __GLIBC__ where it applies

#ifdef __GLIBC__
#include <malloc.h>
#endif

HeapRelease::HeapRelease(QQmlEngine &engine, std::chrono::milliseconds settle, QObject *parent)
    : QObject(parent)
    , m_engine(&engine)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(settle);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        // The engine may be gone by now; released() is emitted either way.
        if (m_engine)
            releaseNow(*m_engine);
        Q_EMIT released();
    });
}

void HeapRelease::schedule()
{
    // Starting a running timer restarts it: with 3 s, a call after 2 s moves the release to 5 s.
    m_settle.start();
}

void HeapRelease::watch(Router *router, QWindow *window)
{
    if (router)
        connect(router, &Router::stackChanged, this, &HeapRelease::schedule);
    if (window) {
        connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
            if (!visible)
                schedule();
        });
    }
}

void HeapRelease::releaseNow(QQmlEngine &engine)
{
    // Must come before the trim, which can only return memory that is already free.
    engine.collectGarbage();
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}
