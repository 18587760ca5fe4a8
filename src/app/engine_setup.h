#pragma once

class QQmlEngine;

namespace EngineSetup {

// What every QML engine of the application needs before it loads a view: the
// module's import path, the image providers, and network access limited to
// the application's own files.
void prepare(QQmlEngine &engine);

} // namespace EngineSetup
