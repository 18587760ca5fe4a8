#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

struct PlanOffer
{
    qint64 id = 0;
    QString name;
    qint64 transferGb = 0;
    QString content; // HTML or Markdown, as operators write it
    QMap<QString, qint64> pricesCents; // price key ("month_price") -> cents; missing = not offered

    qint64 priceFor(const QString &period) const { return pricesCents.value(period, 0); }
};

struct PaymentOffer
{
    qint64 id = 0;
    QString name;
    QString payment; // gateway key
};

// One seeded node: its panel record without "host" and ports, which come from
// the listener opened for it.
struct NodeSeed
{
    QJsonObject record;
    bool reachable = true;
    enum class PortStyle { Numbers, ServerPortText, PortTextOnly } portStyle = PortStyle::Numbers;
};

struct NodeEndpoint
{
    QString host;
    quint16 port = 0;
};

// The operator's fixed offer: plans, payment methods, nodes and the client
// configuration. Nothing here changes while the simulator runs.
class Catalogue
{
public:
    Catalogue();

    const QList<PlanOffer> &plans() const { return m_plans; }
    const PlanOffer *plan(qint64 id) const;
    QJsonObject planJson(const PlanOffer &plan) const;
    QJsonArray plansJson() const;

    const QList<PaymentOffer> &paymentMethods() const { return m_payments; }
    const PaymentOffer *paymentMethod(qint64 id) const;
    QJsonArray paymentMethodsJson() const;

    const QList<NodeSeed> &nodes() const { return m_nodes; }
    // One endpoint per seed, in the same order.
    QJsonArray nodesJson(const QList<NodeEndpoint> &endpoints) const;

    // Links point at pages of the simulator itself.
    QJsonObject appConfig(const QString &baseUrl) const;

    static QString periodLabel(const QString &period);
    // Seconds a period adds to the subscription; none for one-time purchases
    // and traffic resets, which do not extend the expiry.
    static std::optional<qint64> periodSeconds(const QString &period);
    static const QStringList &periods();

private:
    QList<PlanOffer> m_plans;
    QList<PaymentOffer> m_payments;
    QList<NodeSeed> m_nodes;
};
