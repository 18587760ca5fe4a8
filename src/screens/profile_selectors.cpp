#include "screens/profile_selectors.h"

#include "api/api_exception.h"
#include "theme/app_theme_id.h"
#include "util/format.h"

#include <QHash>
#include <QVariantMap>

ProfileSnapshot ProfileSnapshot::from(const AppState &state)
{
    ProfileSnapshot snapshot;
    snapshot.profileState = state.profile();
    if (const UserProfile *profile = snapshot.profileState.data()) {
        snapshot.signature = qHashMulti(0, profile->uuid, profile->displayName(), profile->email,
                                        profile->planName.value_or(QStringLiteral("免费版")),
                                        Format::formatBytes(profile->usedBytes), profile->totalDisplay(),
                                        profile->expireDisplay());
    }
    return snapshot;
}

QString ProfileSelector::errorText() const
{
    return ApiException::userMessage(value().profileState.error(), QStringLiteral("加载失败，请稍后再试"));
}

QString ProfileSelector::planName() const
{
    return profile() ? profile()->planName.value_or(QStringLiteral("免费版")) : QString();
}

bool ProfileSelector::subscribed() const
{
    return profile() && profile()->planId && *profile()->planId >= 1;
}

QVariantList ThemeSelector::choices()
{
    const auto choice = [](AppThemeId id, const QString &label) {
        return QVariantMap{{QStringLiteral("id"), AppThemeIds::storedId(id)}, {QStringLiteral("label"), label}};
    };
    return {choice(AppThemeId::orlivo, QStringLiteral("黑白")), choice(AppThemeId::bright, QStringLiteral("亮色"))};
}
