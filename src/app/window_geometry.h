#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

class QWindow;

// The main window's size and position between runs, kept in the user's
// configuration folder (Orlivo/VeyraVPN.conf; not the protected state file) and
// restored onto a screen that is there now.
class WindowGeometry : public QObject
{
    Q_OBJECT

public:
    // `settingsFile`: empty for the user's configuration folder.
    explicit WindowGeometry(QString settingsFile = {}, QObject *parent = nullptr);
    ~WindowGeometry() override;

    // Gives the window, before it is first shown, the saved geometry fitted to
    // today's screens (nothing when none is saved), then follows it: its
    // geometry is saved when it is hidden or closed and when the application quits.
    void restoreAndTrack(QWindow *window);
    void save();

    // `saved` (outer frame) moved onto the screen it overlaps most, or centred
    // on the first screen when it overlaps none, and no larger than that screen.
    static QRect fitToScreens(const QRect &saved, const QList<QRect> &availableScreens);

private:
    void rememberNormalGeometry();

    QString m_settingsFile;
    QPointer<QWindow> m_window;
    QRect m_normalGeometry; // frame position and client size while neither maximised nor full screen
    bool m_maximized = false;
    bool m_shown = false;
};
