#pragma once

#include "models/billing_cycle.h"
#include "models/payment_method.h"
#include "screens/pay_links.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <nlohmann/json.hpp>

#include <optional>

class AppState;

// The plan confirmation: the chosen plan and price, the coupon, the payment
// method, the order and its payment, and the result. The view binds to the
// properties, calls the invokables and shows `message` texts.
class PlanConfirmController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

    // The chosen plan and cycle, following the state.
    Q_PROPERTY(bool hasPlan READ hasPlan NOTIFY planChanged)
    Q_PROPERTY(QString planName READ planName NOTIFY planChanged)
    Q_PROPERTY(QString planSubtitle READ planSubtitle NOTIFY planChanged)
    Q_PROPERTY(int planIcon READ planIcon NOTIFY planChanged)
    Q_PROPERTY(QColor planAccent READ planAccent NOTIFY planChanged)
    Q_PROPERTY(QString cycleLabel READ cycleLabel NOTIFY planChanged)
    Q_PROPERTY(QString priceText READ priceText NOTIFY planChanged)
    Q_PROPERTY(bool available READ available NOTIFY planChanged)

    Q_PROPERTY(QString couponText READ couponText WRITE setCouponText NOTIFY changed)
    // Each method: { id, name, balance }.
    Q_PROPERTY(QVariantList methods READ methods NOTIFY changed)
    Q_PROPERTY(bool methodsLoaded READ methodsLoaded NOTIFY changed)
    Q_PROPERTY(bool hasSelectedMethod READ hasSelectedMethod NOTIFY changed)
    Q_PROPERTY(double selectedMethodId READ selectedMethodId NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY changed)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY changed)

    // The latest checkout answer.
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY changed)
    Q_PROPERTY(QString lastTradeNo READ lastTradeNo NOTIFY changed)
    // "completed", "payLink" or "other".
    Q_PROPERTY(QString resultKind READ resultKind NOTIFY changed)
    Q_PROPERTY(QString resultUrl READ resultUrl NOTIFY changed)
    Q_PROPERTY(QString resultText READ resultText NOTIFY changed)

public:
    explicit PlanConfirmController(QObject *parent = nullptr);

    // For tests: the state to follow (the scope's one by default) and what opens pay links.
    void setState(AppState *state);
    void setUrlOpener(PayLinks::Opener opener) { m_opener = std::move(opener); }

    void classBegin() override {}
    void componentComplete() override;

    bool hasPlan() const { return m_plan.present; }
    QString planName() const { return m_plan.name; }
    QString planSubtitle() const { return m_plan.subtitle; }
    int planIcon() const { return m_plan.icon; }
    QColor planAccent() const { return m_plan.accent; }
    QString cycleLabel() const { return m_plan.cycleLabel; }
    QString priceText() const { return m_plan.priceText; }
    bool available() const { return m_plan.priceCents > 0; }

    QString couponText() const { return m_coupon; }
    void setCouponText(const QString &text);
    QVariantList methods() const;
    bool methodsLoaded() const { return m_methods.has_value(); }
    bool hasSelectedMethod() const { return m_selectedMethodId.has_value(); }
    double selectedMethodId() const { return m_selectedMethodId ? double(*m_selectedMethodId) : 0; }
    bool submitting() const { return m_submitting; }
    QString submitLabel() const;
    bool canSubmit() const;

    bool hasResult() const { return m_result.has_value(); }
    QString lastTradeNo() const { return m_lastTradeNo; }
    QString resultKind() const;
    QString resultUrl() const;
    QString resultText() const;

    // Starts the one payment-method load of this screen; later calls do nothing.
    Q_INVOKABLE void start();
    QCoro::Task<> loadMethods();
    // Ignored while submitting or for an unknown method.
    Q_INVOKABLE void selectMethod(double id);
    // Creates and pays the order; nothing happens while a submission runs.
    // A plan already bought (completed) on this screen is not bought again
    // without a question (`repeatPurchaseQuestion`); `submitAgain` answers it.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void submitAgain();
    QCoro::Task<> submitTask(bool repeatConfirmed = false);
    // The result card's actions.
    Q_INVOKABLE void openPayLink();
    Q_INVOKABLE void copyResult();

Q_SIGNALS:
    void planChanged();
    void changed();
    // A text for the transient message bar.
    void message(const QString &text);
    // The account has an order waiting for payment: no new order was made.
    void pendingOrderFound();
    // The plan was bought on this screen already: ask before buying it again.
    void repeatPurchaseQuestion(const QString &question);

private:
    struct PlanView
    {
        bool present = false;
        QString name;
        QString subtitle;
        int icon = 0;
        QColor accent;
        QString cycleLabel;
        QString priceText = QStringLiteral("—");
        qint64 priceCents = 0;
        bool operator==(const PlanView &) const = default;
    };

    void followState();
    void setSubmitting(bool submitting);
    void reactToCheckout(const nlohmann::ordered_json &result);
    const PaymentMethod *selectedMethod() const;

    QPointer<AppState> m_state;
    QMetaObject::Connection m_stateConnection;
    PayLinks::Opener m_opener = PayLinks::systemBrowser();
    PlanView m_plan;
    QString m_coupon;
    bool m_methodsStarted = false;
    std::optional<PaymentMethodList> m_methods;
    std::optional<qint64> m_selectedMethodId;
    bool m_submitting = false;
    QString m_lastTradeNo;
    std::optional<nlohmann::ordered_json> m_result;
    QSet<QString> m_boughtPlanIds; // completed purchases of this visit
};
