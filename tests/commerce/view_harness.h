#pragma once

#include "app/app_scope.h"
#include "app/router.h"
#include "components/shadow_image_provider.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

// One screen of the client in an offscreen window, over the given state, with
// a router of its own.
class ViewHarness
{
public:
    ViewHarness(const QString &url, AppState &state, QSize size = {960, 900})
        : router(nullptr)
    {
        AppScope::provide(&state);
        Router::provide(&router);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.addImageProvider(ShadowImageProvider::kId, new ShadowImageProvider);
        QQmlComponent component(&engine, QUrl(url));
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!root)
            qWarning().noquote() << component.errorString();
        window.resize(size);
        if (root) {
            root->setParentItem(window.contentItem());
            root->setSize(size);
        }
        window.show();
        // A screen never shown would pass checks on what it draws: without
        // its root, the tests' QVERIFY(view.root) fails instead.
        if (!QTest::qWaitForWindowExposed(&window)) {
            qWarning("the test window was never exposed");
            root.reset();
        }
    }
    ~ViewHarness()
    {
        root.reset();
        Router::provide(nullptr);
    }

    template <typename T = QQuickItem>
    T *find(const QString &name) const
    {
        return root ? root->findChild<T *>(name) : nullptr;
    }
    // Visible items by name, through the item tree (delegates have no QObject parent).
    QList<QQuickItem *> findAll(const QString &name, QQuickItem *from = nullptr) const
    {
        QList<QQuickItem *> found;
        QList<QQuickItem *> pending{from ? from : window.contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            if (!item->isVisible())
                continue;
            if (item->objectName() == name)
                found << item;
            pending << item->childItems();
        }
        return found;
    }
    void settle() const
    {
        for (int round = 0; round < 5; ++round) {
            QCoreApplication::processEvents();
            QTest::qWait(20);
        }
    }
    // A left click in the middle of the item.
    void click(QQuickItem *item)
    {
        QVERIFY(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
        settle();
    }

    Router router;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
};
