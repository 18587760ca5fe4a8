#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// Seals short secrets so that only this user on this machine can open them
// again. Windows binds them to the user account (DPAPI); elsewhere a random
// per-user key in a private file beside the state file is used, so `stateFolder`
// says where that key lives (Windows ignores it).
class SecretSealer
{
public:
    explicit SecretSealer(QString stateFolder);
    ~SecretSealer();
    SecretSealer(const SecretSealer &) = delete;
    SecretSealer &operator=(const SecretSealer &) = delete;

    // Whether secrets can be sealed now; prepares what sealing needs (the key
    // file is created on first use, a damaged one moved aside and replaced).
    // False means "not available". Call it, and seal, only while holding the
    // state folder (FolderLock): opening never changes the key file.
    bool canSeal();
    std::optional<QByteArray> seal(const QByteArray &plain);
    // Nothing when the bytes were not sealed here or are damaged.
    std::optional<QByteArray> open(const QByteArray &sealed);

private:
    struct State;
    std::unique_ptr<State> d;
};
