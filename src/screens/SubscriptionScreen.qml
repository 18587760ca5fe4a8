import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veyra

// The current subscription, the billing-cycle switch, the plans and the way
// to the confirmation. Plans are loaded by the state, not here.
FocusScope {
    id: screen

    objectName: "subscriptionScreen"

    SubscriptionSelector { id: subscription; objectName: "subscriptionSelector" }
    PlanCardsModel { id: cards; objectName: "planCards" }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 8 + 100
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 18
            y: 8
            width: flick.width - 36
            spacing: Theme.spaceL

            PageHeader {
                Layout.fillWidth: true
                title: "订阅购买"
                subtitle: "选择最适合你的套餐"
            }

            SectionCard {
                objectName: "currentPlanCard"
                Layout.fillWidth: true
                padding: Theme.spaceL
                accessibleName: "当前套餐：" + subscription.planName

                RowLayout {
                    width: parent.width
                    spacing: Theme.spaceM
                    Rectangle {
                        implicitWidth: 44
                        implicitHeight: 44
                        radius: Theme.radiusControl
                        color: Theme.primaryTint
                        Icon {
                            anchors.centerIn: parent
                            glyph: CommerceStyle.premium
                            size: 24
                            color: Theme.primary
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: Theme.spaceXs
                        Text {
                            textFormat: Text.PlainText
                            objectName: "currentPlanText"
                            text: "当前套餐：" + subscription.planName
                            color: Theme.headlineText
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        Text {
                            text: "可升级获得更多节点与更高速度"
                            color: Theme.hintText
                            font.pixelSize: 12
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                    }
                    StatusBadge {
                        objectName: "subscribedBadge"
                        label: subscription.subscribed ? "已订阅" : "未订阅"
                        textColor: Theme.accent
                        outlined: !subscription.subscribed
                    }
                }
            }

            PillToggle {
                objectName: "cycleToggle"
                Layout.fillWidth: true
                labels: subscription.cycleLabels
                selectedIndex: subscription.cycleIndex
                onChosen: index => subscription.chooseCycle(index)
            }

            AsyncView {
                objectName: "plansAsyncView"
                Layout.fillWidth: true
                hasValue: subscription.plansLoaded
                hasError: subscription.plansFailed
                errorText: subscription.plansErrorText
                isEmpty: subscription.plansLoaded ? subscription.plansEmpty : null
                emptyText: "暂无可购买套餐"
                minHeight: 220
                onRetry: AppScope.state.refreshPlans()
                content: Component {
                    Column {
                        Repeater {
                            model: cards
                            PlanCard {
                                required property string planId
                                required name
                                required subtitle
                                required icon
                                required accent
                                required features
                                required recommended
                                required selected
                                required available
                                required priceText
                                required priceSuffix

                                objectName: "planCard"
                                width: parent.width
                                onTapped: AppScope.state.selectPlan(planId)
                            }
                        }
                    }
                }
            }

            SectionCard {
                Layout.fillWidth: true
                padding: Theme.spaceM
                accessibleName: "安全保障"
                Item {
                    width: parent.width
                    implicitHeight: trust.implicitHeight + 8
                    TrustRow {
                        id: trust
                        width: parent.width
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }

            PrimaryButton {
                objectName: "subscribeButton"
                Layout.fillWidth: true
                label: "立即订阅"
                actionable: subscription.hasSelectedPlan
                onTapped: Router.push("/plan-confirm")
            }

            Row {
                Layout.alignment: Qt.AlignHCenter
                spacing: Theme.spaceXs
                Accessible.role: Accessible.StaticText
                Accessible.name: "订阅即表示同意《用户协议》与《隐私政策》"
                Icon {
                    glyph: CommerceStyle.shield
                    size: 14
                    color: Theme.hintText
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text { text: "订阅即表示同意"; font.pixelSize: 12; color: Theme.hintText; anchors.verticalCenter: parent.verticalCenter }
                Text { text: "《用户协议》"; font.pixelSize: 12; color: Theme.accent; anchors.verticalCenter: parent.verticalCenter }
                Text { text: "与"; font.pixelSize: 12; color: Theme.hintText; anchors.verticalCenter: parent.verticalCenter }
                Text { text: "《隐私政策》"; font.pixelSize: 12; color: Theme.accent; anchors.verticalCenter: parent.verticalCenter }
            }
        }
    }
}
