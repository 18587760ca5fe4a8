#include "app/engine_setup.h"

#include "app/local_only_network.h"
#include "components/shadow_image_provider.h"

#include <QQmlEngine>

namespace EngineSetup {

void prepare(QQmlEngine &engine)
{
    // Outlives every engine; it keeps no state, so loader threads may share it.
    static LocalOnlyNetworkFactory localOnly;
    engine.setNetworkAccessManagerFactory(&localOnly);
    engine.addImportPath(QStringLiteral("qrc:/qt/qml")); // not a default import path before Qt 6.5
    engine.addImageProvider(ShadowImageProvider::kId, new ShadowImageProvider);
}

} // namespace EngineSetup
