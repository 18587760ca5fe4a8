#include "data/fake_menu.h"

#include <QVariantMap>

const QList<MenuItem> &kFakeMenu()
{
    static const QList<MenuItem> menu = {
        {QStringLiteral("工单"), QStringLiteral("提交问题工单，查看处理进度"), QStringLiteral("\ue311"), // headset_mic
         QColor::fromRgba(0xFF3F3F46), QColor::fromRgba(0x143F3F46), QStringLiteral("/profile/ticket")},
        {QStringLiteral("订单查询"), QStringLiteral("查看订阅订单与支付记录"), QStringLiteral("\uef6e"), // receipt_long
         QColor::fromRgba(0xFF18181B), QColor::fromRgba(0x143F3F46), QStringLiteral("/profile/orders")},
        {QStringLiteral("邀请好友"), QStringLiteral("邀请好友加入，赚取奖励"), QStringLiteral("\ue8f6"), // card_giftcard
         QColor::fromRgba(0xFF18181B), QColor::fromRgba(0x1A18181B), QStringLiteral("/profile/invite")},
    };
    return menu;
}

QVariantList ProfileMenu::items()
{
    QVariantList list;
    for (const MenuItem &item : kFakeMenu()) {
        list.append(QVariantMap{
            {QStringLiteral("title"), item.title},
            {QStringLiteral("subtitle"), item.subtitle},
            {QStringLiteral("icon"), item.icon},
            {QStringLiteral("iconColor"), item.iconColor},
            {QStringLiteral("tint"), item.tint},
            {QStringLiteral("route"), item.route},
        });
    }
    return list;
}
