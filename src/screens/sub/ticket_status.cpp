#include "screens/sub/ticket_status.h"

namespace {

const QColor kAmber = QColor::fromRgba(0xFFB9730A);
const QColor kGrey = QColor::fromRgba(0xFF9A9AA0);

} // namespace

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

QColor TicketStatus::listColor(int status, const QColor &accent)
{
    switch (status) {
    case 1:
        return kGrey;
    case 2:
        return accent;
    default:
        return kAmber;
    }
}

QColor TicketStatus::detailColor(int status, const QColor &accent)
{
    return status == 1 ? kGrey : accent;
}
