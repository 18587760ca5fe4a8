#pragma once

#include <QString>
#include <QStringList>

namespace coresim {

// A real TUN device for the stand-in (ORLIVO_CORE_SIM_TUN=1): created with the
// configuration's name, MTU and gateway address, brought up, with the
// configuration's routes through it. Needs CAP_NET_ADMIN; without it the
// kernel's own refusal is reported. Nobody reads the device: traffic routed
// into it goes nowhere. Only ever used inside a network namespace of a test.
class TunDevice
{
public:
    TunDevice() = default;
    ~TunDevice();
    TunDevice(const TunDevice &) = delete;
    TunDevice &operator=(const TunDevice &) = delete;

    // Empty on success; else what failed, with the kernel's error text.
    QString open(const QString &name, int mtu, const QString &gateway, const QStringList &routes);

private:
    int m_fd = -1;
};

} // namespace coresim
