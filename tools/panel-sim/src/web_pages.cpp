/*
 * Builds whole HTML documents as strings. Each public function prepares a body fragment and passes
 * it to page(), which wraps it in the common head and style sheet. The pages about a known order
 * also share summary() for its details. Outside text is escaped where it enters a fragment,
 * because page() inserts the body as it stands. Nothing is stored between calls.
 */
#include "web_pages.h"

namespace WebPages {
namespace {

// Escapes the title but not the body, which is markup already, so callers must escape what they
// put into it. Both go through one arg() call, so a "%1" inside either of them is left alone.
QString page(const QString &title, const QString &body)
{
    return QStringLiteral(
               "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
               "<title>%1</title><style>"
               "body{font-family:sans-serif;background:#f4f4f5;color:#18181b;margin:0}"
               "main{max-width:420px;margin:48px auto;background:#fff;border-radius:12px;"
               "padding:24px 28px;box-shadow:0 4px 16px rgba(0,0,0,.08)}"
               "h1{font-size:20px}dl{display:grid;grid-template-columns:auto 1fr;gap:8px 16px}"
               "dt{color:#71717a}dd{margin:0}.amount{font-size:28px;font-weight:bold}"
               "button{width:100%;padding:12px;border:0;border-radius:8px;background:#18181b;"
               "color:#fff;font-size:16px;cursor:pointer}.note{color:#71717a;font-size:13px}"
               "</style></head><body><main>%2</main></body></html>")
        .arg(title.toHtmlEscaped(), body);
}

// Integer arithmetic keeps the amount exact, and the remainder is padded to two digits: 1205 gives
// ¥12.05. Amounts must not be negative, as the remainder would carry its own minus sign.
QString yuan(qint64 cents)
{
    return QStringLiteral("¥%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

QString summary(const PayDetails &order)
{
    return QStringLiteral("<dl><dt>订单号</dt><dd>%1</dd><dt>套餐</dt><dd>%2</dd>"
                          "<dt>周期</dt><dd>%3</dd></dl><p class=\"amount\">%4</p>")
        .arg(order.tradeNo.toHtmlEscaped(), order.planName.toHtmlEscaped(),
             order.periodLabel.toHtmlEscaped(), yuan(order.amountCents));
}

} // namespace

QString payForm(const PayDetails &order)
{
    // The form has no action, so the browser posts back to the address the page was loaded from.
    return page(QStringLiteral("收银台"),
                QStringLiteral("<h1>VeyraVPN 收银台（模拟）</h1>%1"
                               "<form method=\"post\"><button type=\"submit\">确认支付</button></form>"
                               "<p class=\"note\">这是面板模拟器的支付页面，不会产生真实扣款。</p>")
                    .arg(summary(order)));
}

QString payDone(const PayDetails &order)
{
    return page(QStringLiteral("支付成功"),
                QStringLiteral("<h1>支付成功</h1>%1<p>订单已支付，请返回客户端刷新订单。</p>")
                    .arg(summary(order)));
}

QString payClosed(const PayDetails &order)
{
    return page(QStringLiteral("订单已取消"),
                QStringLiteral("<h1>订单已取消</h1>%1<p>该订单已取消，无法支付。</p>")
                    .arg(summary(order)));
}

QString payMissing(const QString &tradeNo)
{
    return page(QStringLiteral("订单不存在"),
                QStringLiteral("<h1>订单不存在</h1><p>找不到订单 %1。</p>")
                    .arg(tradeNo.toHtmlEscaped()));
}

QString download(const QString &fileName)
{
    return page(QStringLiteral("下载 VeyraVPN"),
                QStringLiteral("<h1>下载 VeyraVPN</h1><p>%1</p>"
                               "<p class=\"note\">面板模拟器不提供真实安装包。</p>")
                    .arg(fileName.toHtmlEscaped()));
}

QString promo()
{
    return page(QStringLiteral("VeyraVPN 活动"),
                QStringLiteral("<h1>年付套餐限时优惠</h1><p>使用优惠码 VEYRA10 立减 10%。</p>"));
}

QString home(const QString &baseUrl)
{
    // The path is appended directly, so baseUrl has to come without a trailing slash.
    return page(QStringLiteral("VeyraVPN 面板模拟器"),
                QStringLiteral("<h1>VeyraVPN 面板模拟器</h1><p>面板接口位于 %1/api/v1/。</p>")
                    .arg(baseUrl.toHtmlEscaped()));
}

QString notFound()
{
    return page(QStringLiteral("404"), QStringLiteral("<h1>404</h1><p>页面不存在。</p>"));
}

} // namespace WebPages
