/*
 * Maps a status number to its label and badge colours, with a fallback for unknown numbers.
 */
#include "screens/sub/ticket_status.h"

#include "theme/app_colors.h"

QString TicketStatus::label(int status)
{
    switch (status) {
    case 0:
        return QStringLiteral("处理中");
    case 1:
        return QStringLiteral("已关闭");
    case 2:
        return QStringLiteral("已回复");
    default:
        return QStringLiteral("未知");
    }
}

QColor TicketStatus::listColor(int status, const QColor &accent, bool dark)
{
    switch (status) {
    case 1:
        return AppColors::neutralText(brightnessOf(dark));
    case 2:
        return accent;
    // In progress and unknown share the warning colour here.
    default:
        return AppColors::warningText(brightnessOf(dark));
    }
}

QColor TicketStatus::detailColor(int status, const QColor &accent, bool dark)
{
    // Only closed stands apart; status 0 gets the accent here but the warning colour in the list.
    return status == 1 ? AppColors::neutralText(brightnessOf(dark)) : accent;
}
