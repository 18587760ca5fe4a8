#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <utility>

// One asynchronously loaded value: idle, loading, data or error.
// Immutable and compared by identity, so every new load result counts as a
// change even when its data equals the previous one.
template <typename T>
class AsyncState
{
public:
    static AsyncState idle() { return AsyncState(Payload{}); }
    static AsyncState loading() { return AsyncState(Payload{true, nullptr, std::nullopt}); }
    static AsyncState withData(T value) { return AsyncState(Payload{false, nullptr, std::move(value)}); }
    static AsyncState withError(std::exception_ptr error) { return AsyncState(Payload{false, std::move(error), std::nullopt}); }

    bool isLoading() const { return m_payload->loading; }
    bool hasError() const { return m_payload->error != nullptr; }
    bool hasData() const { return m_payload->data.has_value(); }
    const std::exception_ptr &error() const { return m_payload->error; }
    // The data, or nullptr when there is none.
    const T *data() const { return m_payload->data ? &*m_payload->data : nullptr; }
    T *mutableData() const { return m_payload->data ? &m_payload->data.value() : nullptr; }

    bool operator==(const AsyncState &other) const { return m_payload == other.m_payload; }

private:
    struct Payload
    {
        bool loading = false;
        std::exception_ptr error;
        // Mutable so that the owner can change list items in place (node latency);
        // the state object itself keeps its identity.
        mutable std::optional<T> data;
    };

    explicit AsyncState(Payload payload) : m_payload(std::make_shared<const Payload>(std::move(payload))) {}

    std::shared_ptr<const Payload> m_payload;
};
