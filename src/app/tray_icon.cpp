/*
 * Mirrors the application state in a tray icon and passes menu clicks on. A click does not alter
 * the menu itself: it calls AppState or emits a signal, and the menu follows when the state
 * reports a change and refresh() reads it back. refresh() works from the same query methods that
 * callers can use, and leaves the widgets alone when nothing shown would differ. The constructor
 * creates the actions before it connects refresh(), which writes to them.
 */
#include "app/tray_icon.h"

#include "app/diagnostics_controller.h"
#include "models/server_node.h"
#include "state/app_state.h"
#include "theme/app_theme.h"
#include "util/detached.h"

#include <QAction>
#include <QImage>
#include <QGuiApplication>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QSystemTrayIcon>

namespace {

const QString _logo = QStringLiteral(":/qt/qml/Veyra/assets/brand/veyravpn-logo.png");

// The logo in grey, for "not connected".
QIcon _greyed(const QImage &logo)
{
    // ARGB32 stores each pixel as one QRgb with colours not multiplied by alpha, which the cast
    // below relies on. A logo that failed to load has height 0, so the loop is skipped and the
    // icon stays empty.
    QImage grey = logo.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            // Halves the contrast and lifts it to mid grey: black (0) becomes 100 and white (255)
            // becomes 227. The alpha is kept, so the outline stays the same.
            const int level = qGray(line[x]) / 2 + 100;
            line[x] = qRgba(level, level, level, qAlpha(line[x]));
        }
    }
    return QIcon(QPixmap::fromImage(grey));
}

// The menu in the application's font and colours, not the platform style's.
QString _menuStyle(bool dark)
{
    const char *const light = "QMenu { background: #FFFFFF; border: 1px solid #E4E4E7; padding: 6px; }"
                              "QMenu::item { padding: 8px 28px 8px 14px; border-radius: 8px; color: #1C1C1E; }"
                              "QMenu::item:selected { background: #F0F0F2; }"
                              "QMenu::item:disabled { color: #6E6E73; }"
                              "QMenu::separator { height: 1px; background: #E4E4E7; margin: 4px 8px; }";
    const char *const night = "QMenu { background: #242428; border: 1px solid #3A3A40; padding: 6px; }"
                              "QMenu::item { padding: 8px 28px 8px 14px; border-radius: 8px; color: #FAFAFA; }"
                              "QMenu::item:selected { background: #34343A; }"
                              "QMenu::item:disabled { color: #9C9CA6; }"
                              "QMenu::separator { height: 1px; background: #3A3A40; margin: 4px 8px; }";
    return QString::fromLatin1(dark ? night : light);
}

} // namespace

TrayIcon::TrayIcon(AppState &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_menu(std::make_unique<QMenu>())
    , m_icon(std::make_unique<QSystemTrayIcon>())
{
    // Trays draw 16 to 48 pixels (twice that on HiDPI): the 512-pixel logo
    // would only cost memory.
    const QImage logo = QImage(_logo).scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_connectedIcon = QIcon(QPixmap::fromImage(logo));
    m_disconnectedIcon = _greyed(logo);

    m_menu->setFont(QGuiApplication::font());
    // The brightness is read once, here; refresh() does not touch the style.
    m_menu->setStyleSheet(_menuStyle(systemBrightness() == Brightness::dark));
    m_status = m_menu->addAction(QString());
    // A line of text rather than a command: disabled, it cannot be clicked and takes the style's
    // :disabled colour.
    m_status->setEnabled(false);
    m_menu->addSeparator();
    m_start = m_menu->addAction(QStringLiteral("启动"));
    m_stop = m_menu->addAction(QStringLiteral("关闭"));
    m_reconnect = m_menu->addAction(QStringLiteral("重新连接"));
    m_reconnect->setVisible(false);
    m_menu->addSeparator();
    QAction *showWindow = m_menu->addAction(QStringLiteral("显示窗口"));
    QAction *copyDiagnostics = m_menu->addAction(QStringLiteral("复制诊断信息"));
    m_repair = m_menu->addAction(QStringLiteral("修复网络"));
    m_quit = m_menu->addAction(QStringLiteral("退出"));

    connect(m_start, &QAction::triggered, this, [this] { m_state.requestConnected(true); });
    connect(m_stop, &QAction::triggered, this, [this] { m_state.requestConnected(false); });
    connect(m_reconnect, &QAction::triggered, this, [this] { m_state.reconnect(); });
    connect(showWindow, &QAction::triggered, this, &TrayIcon::showWindowRequested);
    connect(m_repair, &QAction::triggered, this, [this] { m_state.requestRepairNetwork(); });
    connect(copyDiagnostics, &QAction::triggered, this, [this] { Detached::start(_copyDiagnostics()); });
    connect(m_quit, &QAction::triggered, this, &TrayIcon::quitRequested);
    // Other reasons are ignored here: Context belongs to the menu, and a middle click does
    // nothing.
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            Q_EMIT showWindowRequested();
    });
    // The icon does not take ownership of the menu. m_menu is declared before m_icon, so the icon
    // is destroyed first and never points to a deleted menu.
    m_icon->setContextMenu(m_menu.get());
    connect(&m_state, &AppState::changed, this, &TrayIcon::refresh);
    // The first call cannot be skipped: m_shownMenuState starts at -1, while a computed state lies
    // between 0 and 15.
    refresh();
}

// The window (and its message bar) may be hidden: the balloon confirms too.
QCoro::Task<> TrayIcon::_copyDiagnostics()
{
    // A coroutine keeps only the plain `this`. The tray icon may be destroyed while the report is
    // being made, so members may be used after co_await only if this pointer is still set.
    QPointer<TrayIcon> self(this);
    co_await DiagnosticsController::copyReport(&m_state);
    if (self)
        notify(DiagnosticsController::kCopied);
}

TrayIcon::~TrayIcon()
{
    m_icon->hide();
}

bool TrayIcon::desktopHasTray()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::show()
{
    m_icon->show();
}

bool TrayIcon::isVisible() const
{
    return m_icon->isVisible();
}

void TrayIcon::notify(const QString &text, bool warning)
{
    m_icon->showMessage(QStringLiteral("VeyraVPN"), text, warning ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information);
}

// While disconnected, a running series of reconnect attempts takes precedence over the plain text.
// While connected, the node may be null, and then the text carries no name.
QString TrayIcon::statusText() const
{
    if (!m_state.connected())
        return m_state.reconnectAttempt() > 0 ? m_state.reconnectStatusText() : QStringLiteral("未连接");
    const std::shared_ptr<ServerNode> node = m_state.selectedNode();
    return node ? QStringLiteral("已连接：") + node->name : QStringLiteral("已连接");
}

// Contains statusText() in full, which lets refresh() detect a changed status by comparing
// tooltips alone.
QString TrayIcon::toolTip() const
{
    const QString status = QStringLiteral("VeyraVPN · ") + statusText();
    if (!m_state.connected())
        return status;
    // The speeds change with the state's counter reads, every few seconds.
    return status + QStringLiteral("\n↑ ") + m_state.uploadSpeedText() + QStringLiteral("  ↓ ") + m_state.downloadSpeedText();
}

// Not the opposite of canStop(): while disconnected with no node selected, both are false.
bool TrayIcon::canStart() const
{
    return m_state.hasSelectedNode() && !m_state.connected();
}

bool TrayIcon::canStop() const
{
    return m_state.connected();
}

bool TrayIcon::canReconnect() const
{
    return m_state.canReconnect();
}

bool TrayIcon::canRepair() const
{
    return !m_state.connected() && !m_state.repairingNetwork();
}

// Runs on each state notification, so it first compares what would be shown with what was shown
// last. The connected state needs no check of its own for the icon, because canStop() is that
// state.
void TrayIcon::refresh()
{
    const QString tip = toolTip();
    // One bit per menu condition. Disconnected with a node selected, no reconnect offered and no
    // repair running gives 1 | 8 = 9; once connected, start and repair drop out and stop comes in,
    // giving 2. A new condition needs its own bit, or its change can go unnoticed.
    const int menuState = (canStart() ? 1 : 0) | (canStop() ? 2 : 0) | (canReconnect() ? 4 : 0) | (canRepair() ? 8 : 0);
    if (tip == m_shownToolTip && menuState == m_shownMenuState)
        return;
    m_shownToolTip = tip;
    m_shownMenuState = menuState;
    m_status->setText(statusText());
    m_start->setEnabled(canStart());
    m_stop->setEnabled(canStop());
    m_reconnect->setVisible(canReconnect());
    m_repair->setEnabled(canRepair());
    m_icon->setToolTip(tip);
    m_icon->setIcon(m_state.connected() ? m_connectedIcon : m_disconnectedIcon);
}
