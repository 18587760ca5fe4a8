#pragma once

#include "api_exchange.h"
#include "demo_account.h"
#include "fault_injector.h"

#include <QString>

class QCoreApplication;

struct SimOptions
{
    quint16 port = 0;              // 0: the system picks one
    QString stateFile;             // empty: memory only
    DemoAccount demo;
    int delayMs = 0;               // added to every panel answer
    FaultInjector faults;
    PanelStyle style = PanelStyle::realistic; // how answers are worded
    int supportReplyMs = 3000;     // pause before support answers a ticket
    bool quiet = false;            // no request log
    bool exitWhenStdinCloses = false;

    // Parses the command line; prints help or an error and exits the process
    // when asked for help or when an option is invalid.
    static SimOptions fromCommandLine(const QCoreApplication &app);
};
