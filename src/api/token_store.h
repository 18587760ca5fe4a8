#pragma once

#include "storage/key_value_store.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The signed-in user and this installation, in memory and in the protected
// state file: the login token, the e-mail, the password when the user chose
// to remember it, that choice, the last panel base URL that answered and the
// device id. After the first load, save or clear, memory is the truth and
// every change is written through at once.
class TokenStore : public QObject
{
    Q_OBJECT

public:
    using HardwareIdSource = std::function<QCoro::Task<std::optional<QString>>()>;

    // `hardwareId` derives the machine's id (DeviceIdentity by default);
    // `loadLimit` bounds the first read of the state file.
    explicit TokenStore(std::shared_ptr<KeyValueStore> store, HardwareIdSource hardwareId = {},
                        std::chrono::milliseconds loadLimit = std::chrono::seconds(3), QObject *parent = nullptr);
    ~TokenStore() override;

    // Brings the stored values into memory once; concurrent calls share one load.
    // A slow or unreadable file counts as signed out for the rest of the run.
    QCoro::Task<> load();

    bool isLoaded() const { return m_loaded; }
    bool hasToken() const { return m_authData && !m_authData->isEmpty(); }
    const std::optional<QString> &authData() const { return m_authData; }
    const std::optional<QString> &email() const { return m_email; }
    const std::optional<QString> &password() const { return m_password; }
    const std::optional<QString> &baseUrl() const { return m_baseUrl; }
    bool rememberPassword() const { return m_rememberPassword; }

    // Stores a new login, key by key; a storage failure reaches the caller.
    QCoro::Task<> save(QString token, QString email, QString password, bool rememberPassword);
    // Remembers the base URL that answered; storage failures are absorbed.
    QCoro::Task<> saveBaseUrl(QString url);
    // Signs out locally; the e-mail and password go too unless remembered.
    QCoro::Task<> clear();
    // The machine's id, else the stored one, else a new random "dev:" id.
    QCoro::Task<QString> deviceId();

    // 16 random bytes from the system's secure source as "dev:" + 32 hex digits.
    static QString _generateDeviceId();

private:
    class PendingLoad;

    QCoro::Task<> _load();
    QCoro::Task<> _writeCredentials(QString token, QString email, QString password, bool rememberPassword);
    QCoro::Task<> _deleteRememberedCredentials();
    static QCoro::Task<> _persistDeviceId(std::shared_ptr<KeyValueStore> store, QString id);
    void _resetCaches();

    std::shared_ptr<KeyValueStore> m_store;
    HardwareIdSource m_hardwareId;
    std::chrono::milliseconds m_loadLimit;

    std::shared_ptr<PendingLoad> m_pendingLoad;
    bool m_loaded = false;
    std::optional<QString> m_authData;
    std::optional<QString> m_email;
    std::optional<QString> m_baseUrl;
    std::optional<QString> m_password;
    bool m_rememberPassword = true;
    std::optional<QString> m_cachedDeviceId;
};
