#pragma once

#include "models/user_profile.h"
#include "state/app_state_selector.h"
#include "state/async_state.h"

#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// What the profile screen's account part shows: the profile state object and
// a signature over the texts drawn from the profile.
struct ProfileSnapshot
{
    AsyncState<UserProfile> profileState = AsyncState<UserProfile>::idle();
    size_t signature = 0;

    static ProfileSnapshot from(const AppState &state);
    bool operator==(const ProfileSnapshot &other) const
    {
        return profileState == other.profileState && signature == other.signature;
    }
};

class ProfileSelector : public AppStateSelector<ProfileSnapshot>
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasValue READ hasValue NOTIFY valueChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY valueChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY valueChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY valueChanged)
    Q_PROPERTY(QString email READ email NOTIFY valueChanged)
    Q_PROPERTY(QString uuid READ uuid NOTIFY valueChanged)
    Q_PROPERTY(QString planName READ planName NOTIFY valueChanged)
    Q_PROPERTY(bool subscribed READ subscribed NOTIFY valueChanged)
    Q_PROPERTY(QString usedDisplay READ usedDisplay NOTIFY valueChanged)
    Q_PROPERTY(QString totalDisplay READ totalDisplay NOTIFY valueChanged)
    Q_PROPERTY(double usedFraction READ usedFraction NOTIFY valueChanged)
    Q_PROPERTY(QString usedPercent READ usedPercent NOTIFY valueChanged)
    Q_PROPERTY(QString expireDisplay READ expireDisplay NOTIFY valueChanged)

public:
    using AppStateSelector::AppStateSelector;

    bool hasValue() const { return profile() != nullptr; }
    bool hasError() const { return value().profileState.hasError(); }
    QString errorText() const;
    QString displayName() const { return profile() ? profile()->displayName() : QString(); }
    QString email() const { return profile() ? profile()->email : QString(); }
    QString uuid() const { return profile() ? profile()->uuid : QString(); }
    // The plan's name, or "免费版" without a plan.
    QString planName() const;
    // A plan id of 1 or more.
    bool subscribed() const;
    QString usedDisplay() const { return profile() ? profile()->usedDisplay() : QString(); }
    QString totalDisplay() const { return profile() ? profile()->totalDisplay() : QString(); }
    double usedFraction() const { return profile() ? profile()->usedFraction() : 0; }
    QString usedPercent() const { return profile() ? profile()->usedPercent() : QString(); }
    QString expireDisplay() const { return profile() ? profile()->expireDisplay() : QString(); }

private:
    const UserProfile *profile() const { return value().profileState.data(); }
};

// The current theme, and the choices in chip order.
struct ThemeSnapshot
{
    QString themeId;

    static ThemeSnapshot from(const AppState &state) { return {state.themeIdText()}; }
    bool operator==(const ThemeSnapshot &) const = default;
};

class ThemeSelector : public AppStateSelector<ThemeSnapshot>
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString themeId READ themeId NOTIFY valueChanged)
    Q_PROPERTY(QVariantList choices READ choices CONSTANT)

public:
    using AppStateSelector::AppStateSelector;

    QString themeId() const { return value().themeId; }
    // {id, label} for every theme: "黑白", then "亮色".
    static QVariantList choices();
};

// The advertisement link from the panel's app config.
struct AdLinkSnapshot
{
    QString adLinkUrl;

    static AdLinkSnapshot from(const AppState &state) { return {state.adLinkUrl()}; }
    bool operator==(const AdLinkSnapshot &) const = default;
};

class AdLinkSelector : public AppStateSelector<AdLinkSnapshot>
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString adLinkUrl READ adLinkUrl NOTIFY valueChanged)

public:
    using AppStateSelector::AppStateSelector;

    QString adLinkUrl() const { return value().adLinkUrl; }
};
