#pragma once

#include <QString>

// The few HTML pages the simulator serves to a browser: the payment gateway,
// the client download and the advertisement target.
namespace WebPages {

struct PayDetails
{
    QString tradeNo;
    QString planName;
    QString periodLabel;
    qint64 amountCents = 0;
};

QString payForm(const PayDetails &order);
QString payDone(const PayDetails &order);
QString payClosed(const PayDetails &order);
QString payMissing(const QString &tradeNo);
QString download(const QString &fileName);
QString promo();
QString home(const QString &baseUrl);
QString notFound();

} // namespace WebPages
