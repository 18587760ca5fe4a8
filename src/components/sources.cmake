list(APPEND VEYRA_SOURCES
    components/latency_bars_painter.h components/latency_bars_painter.cpp
    components/node_display.h components/node_display.cpp
    components/rounded_image.h components/rounded_image.cpp
    components/shadow_image_provider.h components/shadow_image_provider.cpp
)
list(APPEND VEYRA_QML_FILES
    components/AppBackground.qml
    components/AsyncView.qml
    components/BrandIcon.qml
    components/CountryFlag.qml
    components/CrownBadge.qml
    components/FakeStatusBar.qml
    components/FilterChipRow.qml
    components/FormField.qml
    components/Icon.qml
    components/Icons.qml
    components/InfoRow.qml
    components/LatencyBars.qml
    components/LoadingIndicator.qml
    components/MenuRow.qml
    components/NodeListTile.qml
    components/OutlineButton.qml
    components/PlaceholderPage.qml
    components/PressRipple.qml
    components/PrimaryButton.qml
    components/ReconnectButton.qml
    components/ToggleSwitch.qml
    components/RoundIconButton.qml
    components/AppCheckBox.qml
    components/AppComboBox.qml
    components/PlainToolTip.qml
    components/ProgressBar.qml
    components/SectionCard.qml
    components/SectionHeader.qml
    components/SoftShadow.qml
    components/StatCard.qml
    components/StatusBadge.qml
    components/UpdateNotice.qml
)
list(APPEND VEYRA_QML_SINGLETONS components/Icons.qml)
