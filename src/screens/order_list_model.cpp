/*
 * Serves a list of orders as flat rows whose texts are worked out on each data call. Replacing the
 * list resets the whole model instead of reporting single rows.
 */
#include "screens/order_list_model.h"

#include "util/format.h"

void OrderListModel::setOrders(OrderList orders)
{
    const int before = count();
    beginResetModel();
    m_orders = std::move(orders);
    endResetModel();
    // Sent after the reset, so receivers already read the new rows. Replacing 3 orders with 3
    // others resets the model but leaves the count signal out.
    if (count() != before)
        Q_EMIT countChanged();
}

int OrderListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : count();
}

QVariant OrderListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() >= count())
        return {};
    const OrderItem &order = m_orders[size_t(index.row())];
    switch (role) {
    case TradeNoRole: return order.tradeNo;
    // Shares the plan name's result, so a plain view without custom roles shows that.
    case Qt::DisplayRole:
    case PlanNameRole: return order.planName;
    case DetailRole: return detailLine(order);
    case AmountRole: return QStringLiteral("¥") + order.amountYuan();
    case StatusRole: return order.status;
    case StatusLabelRole: return OrderItem::statusLabel(order.status);
    case PendingRole: return order.isPending();
    default: return {};
    }
}

QHash<int, QByteArray> OrderListModel::roleNames() const
{
    return {
        {TradeNoRole, "tradeNo"},   {PlanNameRole, "planName"},       {DetailRole, "detail"},   {AmountRole, "amount"},
        {StatusRole, "status"},     {StatusLabelRole, "statusLabel"}, {PendingRole, "pending"},
    };
}

// With no trade number and no date, the period label stands alone, without separators.
QString OrderListModel::detailLine(const OrderItem &order)
{
    QString line;
    if (!order.tradeNo.isEmpty())
        line += order.tradeNo + QStringLiteral(" · ");
    line += order.periodLabel;
    if (const std::optional<QString> date = Format::formatDate(order.createdAt))
        line += QStringLiteral(" · ") + *date;
    return line;
}
