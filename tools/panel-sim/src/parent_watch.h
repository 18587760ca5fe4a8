#pragma once

class QCoreApplication;

// Quits the application when standard input reaches its end, which happens
// when the parent that started us with a pipe goes away, even by a crash.
// Returns false where this is not supported (non-POSIX systems).
bool quitWhenStdinCloses(QCoreApplication &app);
