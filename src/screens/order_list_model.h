#pragma once

#include "models/order_item.h"

#include <QAbstractListModel>

// The orders of the orders screen as rows, each with its display texts.
class OrderListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        TradeNoRole = Qt::UserRole + 1,
        PlanNameRole,
        DetailRole, // trade number · period · date
        AmountRole, // "¥19.90"
        StatusRole,
        StatusLabelRole,
        PendingRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    void setOrders(OrderList orders);
    const OrderList &orders() const { return m_orders; }
    int count() const { return int(m_orders.size()); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // "T123 · 月付 · 2025-03-07", leaving out an empty trade number and a missing date.
    static QString detailLine(const OrderItem &order);

Q_SIGNALS:
    void countChanged();

private:
    OrderList m_orders;
};
