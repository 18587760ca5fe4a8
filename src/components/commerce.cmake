# Plan display components.
list(APPEND VEYRA_SOURCES
    components/plan_display.h components/plan_display.cpp
)
list(APPEND VEYRA_QML_FILES
    components/CommerceStyle.qml
    components/FeatureChip.qml
    components/PillToggle.qml
    components/PlanCard.qml
    components/TrustRow.qml
)
list(APPEND VEYRA_QML_SINGLETONS components/CommerceStyle.qml)
list(APPEND VEYRA_QML_FILES
    components/ActionDialog.qml
    components/BottomSheet.qml
)
