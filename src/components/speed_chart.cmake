list(APPEND VEYRA_SOURCES
    components/speed_chart_path.h components/speed_chart_path.cpp
    components/speed_chart.h components/speed_chart.cpp
)
list(APPEND VEYRA_QML_FILES
    components/SpeedLine.qml
)
