/*
 * Holds the fixed menu entries and hands them to QML as string-keyed maps, built anew from the one
 * shared table at each call.
 */
#include "data/fake_menu.h"

#include <QVariantMap>

const QList<MenuItem> &kFakeMenu()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers that hold it.
    static const QList<MenuItem> menu = {
        {QStringLiteral("工单"), QStringLiteral("提交问题工单，查看处理进度"), QStringLiteral("\ue311"), // headset_mic
         PaletteRole::secondary, PaletteRole::secondaryTint, QStringLiteral("/profile/ticket")},
        {QStringLiteral("订单查询"), QStringLiteral("查看订阅订单与支付记录"), QStringLiteral("\uef6e"), // receipt_long
         PaletteRole::primary, PaletteRole::secondaryTint, QStringLiteral("/profile/orders")},
        {QStringLiteral("邀请好友"), QStringLiteral("邀请好友加入，赚取奖励"), QStringLiteral("\ue8f6"), // card_giftcard
         PaletteRole::primary, PaletteRole::primaryTint, QStringLiteral("/profile/invite")},
    };
    return menu;
}

QVariantList ProfileMenu::items()
{
    QVariantList list;
    for (const MenuItem &item : kFakeMenu()) {
        // QML finds these values by key: a key renamed only here reads as undefined there, without
        // an error.
        list.append(QVariantMap{
            {QStringLiteral("title"), item.title},
            {QStringLiteral("subtitle"), item.subtitle},
            {QStringLiteral("icon"), item.icon},
            {QStringLiteral("iconColor"), AppPalette::roleName(item.iconColor)},
            {QStringLiteral("tint"), AppPalette::roleName(item.tint)},
            {QStringLiteral("route"), item.route},
        });
    }
    return list;
}
