#pragma once

class QCoreApplication;

// Turns the system's requests to end the application into the normal
// shutdown (QCoreApplication::quit), so that the proxy core is stopped as on
// any other exit: SIGTERM (a desktop logout), SIGINT and SIGHUP elsewhere than
// Windows; the end of the user's session and console close events on Windows.
namespace ShutdownRequests {

// Call once, after the application object exists and before its event loop runs.
void install(QCoreApplication &app);

} // namespace ShutdownRequests
