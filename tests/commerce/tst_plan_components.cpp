/*
 * Runs the QML component tests after giving each engine the resource import path and the shadow
 * image provider, which the engine then owns.
 */
#include "components/shadow_image_provider.h"

#include <QQmlEngine>
#include <QtQuickTest>

class Setup : public QObject
{
    Q_OBJECT
public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine->addImageProvider(ShadowImageProvider::kId, new ShadowImageProvider);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(plan_components, Setup)
#include "tst_plan_components.moc"
