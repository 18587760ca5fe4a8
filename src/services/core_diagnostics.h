#pragma once

#include <QString>

// Recognising a missing-administrator failure in core or tool output, and the
// hints appended to such details.
namespace CoreDiagnostics {

// "access is denied" in any letter case, "0x00000005" or "拒绝访问".
bool isAccessDeniedError(const QString &text);

// `text` followed by the advice to run the client as administrator when it
// shows access denial (the TUN interface needs it).
QString withWindowsTunHint(const QString &text);

// The same for a core process the client is not allowed to end.
QString withWindowsCleanupHint(const QString &text);

} // namespace CoreDiagnostics
