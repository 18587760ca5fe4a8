# The diagnostics report: the last errors, the report with its secrets
# removed, and copying it.
list(APPEND VEYRA_SOURCES
    util/error_history.h util/error_history.cpp
    services/diagnostics_report.h services/diagnostics_report.cpp
    app/diagnostics_controller.h app/diagnostics_controller.cpp
)
list(APPEND VEYRA_QML_FILES
    screens/ProfileDiagnosticsCard.qml
)
