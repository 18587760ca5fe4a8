list(APPEND VEYRA_QML_FILES
    screens/windows/SpeedChartPanel.qml
)
