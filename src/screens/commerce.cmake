# Nodes, subscription, plan confirmation and orders screens.
list(APPEND VEYRA_SOURCES
    screens/region_nodes_model.h screens/region_nodes_model.cpp
    screens/nodes_screen_selector.h screens/nodes_screen_selector.cpp
    screens/checkout_rules.h screens/checkout_rules.cpp
    screens/pay_links.h screens/pay_links.cpp
    screens/subscription_selector.h screens/subscription_selector.cpp
    screens/plan_cards_model.h screens/plan_cards_model.cpp
    screens/plan_confirm_controller.h screens/plan_confirm_controller.cpp
    screens/order_list_model.h screens/order_list_model.cpp
    screens/orders_controller.h screens/orders_controller.cpp
)
list(APPEND VEYRA_QML_FILES
    screens/PageHeader.qml
    screens/NodesScreen.qml
    screens/SubscriptionScreen.qml
    screens/sub/SummaryRow.qml
    screens/sub/PaymentMethodsCard.qml
    screens/sub/CheckoutResultCard.qml
    screens/sub/OrderRow.qml
    screens/sub/OrderActionButton.qml
    screens/sub/PaymentMethodSheet.qml
)
