/*
 * Keeps the login values in memory and passes changes on to a key-value store. load() runs one
 * shared, time-limited read; save() writes key by key and lets storage errors through, while
 * clear() and saveBaseUrl() change memory first and absorb them. The device id is not part of
 * load() and is worked out on request. Coroutines that use members after a suspension check a
 * QPointer first, because the object may be destroyed while they wait.
 */
#include "api/token_store.h"

#include "platform/device_identity.h"
#include "storage/storage_error.h"
#include "util/next_emission.h"
#include "util/timeout.h"

#include <QDebug>
#include <QPointer>
#include <QRandomGenerator>

#include <array>

namespace {

// These names are the stored format: after a rename, values saved under the old key would no
// longer be found.
const QString _authDataKey = QStringLiteral("auth_data");
const QString _emailKey = QStringLiteral("email");
const QString _passwordKey = QStringLiteral("account_password");
const QString _rememberKey = QStringLiteral("remember_password");
const QString _baseUrlKey = QStringLiteral("panel_base_url");
const QString _deviceIdKey = QStringLiteral("device_id");

using _StoredValues = std::array<std::optional<QString>, 5>;

// The five keys read together; held by shared pointer so that reads still
// running after the time limit keep their store alive.
QCoro::Task<_StoredValues> _readStoredValues(std::shared_ptr<KeyValueStore> store)
{
    // All five reads are started before the first is awaited, so they need not run strictly one
    // after another within the time limit.
    auto authData = store->read(_authDataKey);
    auto email = store->read(_emailKey);
    auto baseUrl = store->read(_baseUrlKey);
    auto password = store->read(_passwordKey);
    auto remember = store->read(_rememberKey);
    _StoredValues values;
    // These positions are a contract with _load: 0 token, 1 e-mail, 2 base URL, 3 password, 4
    // remember choice.
    values[0] = co_await std::move(authData);
    values[1] = co_await std::move(email);
    values[2] = co_await std::move(baseUrl);
    values[3] = co_await std::move(password);
    values[4] = co_await std::move(remember);
    co_return values;
}

// Absorbed storage failures are reported without any stored value.
void _reportAbsorbed(const char *what, const StorageError &error)
{
    qWarning().noquote() << QStringLiteral("VeyraVPN: could not %1 in the state file: %2")
                                .arg(QLatin1String(what), QString::fromStdString(error.what()));
}

} // namespace

// One load shared by every caller that arrives while it runs.
class TokenStore::PendingLoad : public QObject
{
    Q_OBJECT
public:
    // Set before settled is emitted, so a caller can tell that the signal has already gone out and
    // must not be waited for.
    bool finished = false;
    // Holds the failure so that each caller sharing the load can rethrow it.
    std::exception_ptr error;
Q_SIGNALS:
    void settled();
};

TokenStore::TokenStore(std::shared_ptr<KeyValueStore> store, HardwareIdSource hardwareId,
                       std::chrono::milliseconds loadLimit, QObject *parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_hardwareId(hardwareId ? std::move(hardwareId) : HardwareIdSource(&DeviceIdentity::hardwareId))
    , m_loadLimit(loadLimit)
{
}

TokenStore::~TokenStore() = default;

QCoro::Task<> TokenStore::load()
{
    if (m_loaded)
        co_return;

    // The local copy keeps the shared state alive after the member is reset.
    std::shared_ptr<PendingLoad> pending = m_pendingLoad;
    if (!pending) {
        pending = std::make_shared<PendingLoad>();
        m_pendingLoad = pending;
        // Not awaited here, so the load belongs to no single caller. Its inputs are parameters
        // rather than captures: parameters live in the coroutine frame, while captures would
        // vanish with the temporary lambda at the end of this statement.
        [](QPointer<TokenStore> self, std::shared_ptr<PendingLoad> shared) -> QCoro::Task<> {
            try {
                co_await self->_load();
            } catch (...) {
                shared->error = std::current_exception();
            }
            shared->finished = true;
            // Resetting lets a later call start afresh after a failure, since _load sets m_loaded
            // only when it gets through.
            if (self && self->m_pendingLoad == shared)
                self->m_pendingLoad.reset();
            Q_EMIT shared->settled();
        }(this, pending);
    }
    // The load may already have finished if nothing in it suspended; waiting then would be for a
    // signal that has already been emitted.
    if (!pending->finished)
        co_await nextEmission(pending.get(), &PendingLoad::settled);
    if (pending->error)
        std::rethrow_exception(pending->error);
}

QCoro::Task<> TokenStore::_load()
{
    QPointer<TokenStore> self(this);
    _StoredValues values;
    bool unreadable = false;
    try {
        values = co_await withTimeout(_readStoredValues(m_store), m_loadLimit);
    } catch (const TimeoutError &) {
        unreadable = true;
    } catch (const StorageError &error) {
        // Only a file-system error counts as an unreadable store. Other kinds go on to the callers
        // of load() and leave m_loaded unset.
        if (error.kind() != StorageError::Kind::fileSystem)
            throw;
        unreadable = true;
    }
    if (!self)
        co_return;

    if (unreadable) {
        _resetCaches();
    } else {
        m_authData = values[0];
        m_email = values[1];
        m_baseUrl = values[2];
        m_password = values[3];
        // Only a stored "0" turns remembering off. A missing value is an empty optional, which
        // differs from "0", so the choice defaults to on.
        m_rememberPassword = values[4] != QStringLiteral("0");
    }
    // Set for an unreadable store as well, so the read is not tried again in this run.
    m_loaded = true;
}

// Leaves the remember choice and the cached device id alone.
void TokenStore::_resetCaches()
{
    m_authData.reset();
    m_email.reset();
    m_baseUrl.reset();
    m_password.reset();
}

QCoro::Task<> TokenStore::save(QString token, QString email, QString password, bool rememberPassword)
{
    return _writeCredentials(std::move(token), std::move(email), std::move(password), rememberPassword);
}

QCoro::Task<> TokenStore::_writeCredentials(QString token, QString email, QString password, bool rememberPassword)
{
    QPointer<TokenStore> self(this);
    // The coroutine's own reference keeps the store alive through the writes, even if this object
    // goes away.
    const std::shared_ptr<KeyValueStore> store = m_store;

    // The token goes first and is cached only once written. If a later write throws, the keys
    // already written stay stored and the remaining steps do not run.
    co_await store->write(_authDataKey, token);
    if (!self)
        co_return;
    m_authData = token;

    // The e-mail is kept whatever the remember-password choice.
    co_await store->write(_emailKey, email);
    if (!self)
        co_return;
    m_email = email;

    m_rememberPassword = rememberPassword;
    co_await store->write(_rememberKey, rememberPassword ? QStringLiteral("1") : QStringLiteral("0"));
    if (!self)
        co_return;

    // An empty password is handled like one not to be remembered: the stored one is removed, so a
    // password from an earlier login does not stay beside the new e-mail.
    if (rememberPassword && !password.isEmpty()) {
        co_await store->write(_passwordKey, password);
        if (!self)
            co_return;
        m_password = password;
    } else {
        co_await store->remove(_passwordKey);
        if (!self)
            co_return;
        m_password.reset();
    }
    m_loaded = true;
}

QCoro::Task<> TokenStore::saveBaseUrl(QString url)
{
    if (url.isEmpty() || m_baseUrl == url)
        co_return;
    // Set before the write suspends, so a second call with the same address returns at the check
    // above instead of writing again.
    m_baseUrl = url;
    // Only copies are used from here on: this runs unawaited.
    const std::shared_ptr<KeyValueStore> store = m_store;
    try {
        co_await store->write(_baseUrlKey, url);
    } catch (const StorageError &error) {
        _reportAbsorbed("remember the panel address", error);
    }
}

QCoro::Task<> TokenStore::clear()
{
    QPointer<TokenStore> self(this);
    const std::shared_ptr<KeyValueStore> store = m_store;

    // Dropped before anything is awaited, so hasToken() turns false even when removing the stored
    // key is slow or fails.
    m_authData.reset();
    try {
        co_await store->remove(_authDataKey);
    } catch (const StorageError &error) {
        _reportAbsorbed("remove the login", error);
    }
    if (!self)
        co_return;

    // Goes by the choice in memory, which is true until a load or save changes it.
    if (!m_rememberPassword) {
        m_email.reset();
        m_password.reset();
        co_await _deleteRememberedCredentials();
        if (!self)
            co_return;
    }
    // Keeps a later load() from reading the old token back, which matters when its removal was
    // absorbed as a failure.
    m_loaded = true;
}

QCoro::Task<> TokenStore::_deleteRememberedCredentials()
{
    const std::shared_ptr<KeyValueStore> store = m_store;
    try {
        co_await store->remove(_emailKey);
        co_await store->remove(_passwordKey);
    } catch (const StorageError &error) {
        _reportAbsorbed("remove the remembered credentials", error);
    }
}

QCoro::Task<QString> TokenStore::deviceId()
{
    // Once an id is cached, later calls return it without asking the machine or the store.
    if (m_cachedDeviceId && !m_cachedDeviceId->isEmpty())
        co_return *m_cachedDeviceId;

    QPointer<TokenStore> self(this);
    const std::shared_ptr<KeyValueStore> store = m_store;

    // The machine's id wins over a stored one and is written back every run.
    std::optional<QString> hardware = co_await m_hardwareId();
    if (hardware && !hardware->isEmpty()) {
        if (self)
            m_cachedDeviceId = hardware;
        // The id is returned even if it cannot be stored, because _persistDeviceId absorbs storage
        // errors.
        co_await _persistDeviceId(store, *hardware);
        co_return *hardware;
    }

    std::optional<QString> stored;
    try {
        stored = co_await store->read(_deviceIdKey);
    } catch (const StorageError &) {
        // Counts as none.
    }
    if (stored && !stored->isEmpty()) {
        if (self)
            m_cachedDeviceId = stored;
        co_return *stored;
    }

    const QString generated = _generateDeviceId();
    if (self)
        m_cachedDeviceId = generated;
    // Stored so that a later run can find the same id if the machine still gives none.
    co_await _persistDeviceId(store, generated);
    co_return generated;
}

// Static, with the store passed in, so it can finish after the TokenStore is gone.
QCoro::Task<> TokenStore::_persistDeviceId(std::shared_ptr<KeyValueStore> store, QString id)
{
    try {
        co_await store->write(_deviceIdKey, id);
    } catch (const StorageError &error) {
        _reportAbsorbed("keep the device id", error);
    }
}

QString TokenStore::_generateDeviceId()
{
    // Four 32-bit words make 16 bytes, and toHex writes two digits for each, hence 32 digits.
    std::array<quint32, 4> words;
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    QByteArray bytes(reinterpret_cast<const char *>(words.data()), qsizetype(sizeof(words)));
    return QStringLiteral("dev:") + QString::fromLatin1(bytes.toHex());
}

#include "token_store.moc"
