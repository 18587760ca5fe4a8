#pragma once

#include "models/payment_method.h"
#include "screens/order_list_model.h"
#include "screens/pay_links.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <optional>

class AppState;

// The orders screen: its own order list, and paying or cancelling an order
// that waits for payment. One order is worked on at a time (`busyTradeNo`);
// actions on any order are refused until it is done.
class OrdersController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

    Q_PROPERTY(QAbstractItemModel *orders READ ordersModel CONSTANT)
    Q_PROPERTY(int orderCount READ orderCount NOTIFY changed)
    Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // An order is being paid or cancelled, and which one.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString busyTradeNo READ busyTradeNo NOTIFY changed)

public:
    explicit OrdersController(QObject *parent = nullptr);

    // For tests: the state whose order repository is used (the scope's one by
    // default) and what opens pay links.
    void setState(AppState *state) { m_state = state; }
    void setUrlOpener(PayLinks::Opener opener) { m_opener = std::move(opener); }

    void classBegin() override {}
    // First use: loads the list unless it holds data or an error.
    void componentComplete() override;

    OrderListModel *orders() { return &m_orders; }
    QAbstractItemModel *ordersModel() { return &m_orders; }
    int orderCount() const { return m_orders.count(); }
    bool hasData() const { return m_hasData; }
    bool hasError() const { return m_error != nullptr; }
    QString errorText() const;
    bool busy() const { return m_busyTradeNo.has_value(); }
    QString busyTradeNo() const { return m_busyTradeNo.value_or(QString()); }

    // Shows the spinner, then the list or the failure. Never fails.
    Q_INVOKABLE void reload();
    QCoro::Task<> load();

    // Paying, in two steps around the payment sheet: `repay` fetches the ways
    // to pay and asks the view to offer them (`paymentMethodsOffered`); the
    // view answers with `payWith` or `paymentDeclined`.
    Q_INVOKABLE void repay(const QString &tradeNo);
    QCoro::Task<> repayTask(QString tradeNo);
    Q_INVOKABLE void payWith(const QString &tradeNo, const QString &method);
    QCoro::Task<> payTask(QString tradeNo, QString method);
    Q_INVOKABLE void paymentDeclined(const QString &tradeNo);

    // Cancelling: `requestCancel` asks the view for a confirmation
    // (`cancelConfirmationRequested`); only `cancelConfirmed` cancels.
    Q_INVOKABLE void requestCancel(const QString &tradeNo);
    Q_INVOKABLE void cancelConfirmed(const QString &tradeNo);
    QCoro::Task<> cancelTask(QString tradeNo);

    // The text of the cancel confirmation.
    static QString cancelQuestion(const QString &tradeNo);

Q_SIGNALS:
    void changed();
    // A text for the transient message bar.
    void message(const QString &text);
    // Each method: { method, name, balance }; "method" is what to pass to payWith.
    void paymentMethodsOffered(const QString &tradeNo, const QVariantList &methods);
    void cancelConfirmationRequested(const QString &tradeNo, const QString &question);

private:
    bool isPendingOrder(const QString &tradeNo) const;
    void setBusy(std::optional<QString> tradeNo);

    QPointer<AppState> m_state;
    PayLinks::Opener m_opener = PayLinks::systemBrowser();
    OrderListModel m_orders;
    bool m_hasData = false;
    std::exception_ptr m_error;
    std::optional<QString> m_busyTradeNo;
};
