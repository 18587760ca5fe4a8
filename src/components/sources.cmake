list(APPEND VEYRA_QML_FILES
    components/PlaceholderPage.qml
    components/UpdateNotice.qml
)
