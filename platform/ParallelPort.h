// A PC parallel port reached through Linux ppdev (/dev/parportN): claimed while open, its data
// register written and read with PPWDATA / PPRDATA, its status register read with PPRSTATUS. No
// kernel driver is installed and no service started; a port that cannot be opened says why,
// with the hint about the group that owns the device.
#pragma once

#include <string>

#include "platform/IoPort.h"

class CParallelPort : public CIoPort
{
public:
    // The first parallel port of a PC sits at I/O address 888 (0x378), the second at 632 (0x278).
    static constexpr int kFirstPortAddress = 888;
    static constexpr int kSecondPortAddress = 632;

    explicit CParallelPort(std::string device = "/dev/parport0");
    ~CParallelPort() override;
    CParallelPort(const CParallelPort&) = delete;
    CParallelPort& operator=(const CParallelPort&) = delete;

    // The ppdev device of a legacy I/O address (888 the first port, 632 the second, 956 the third).
    static std::string DeviceForAddress(int address);

    bool Open(std::string* error) override;
    void Close() override;
    bool WriteData(std::uint8_t value) override;
    bool ReadData(std::uint8_t* value) override;
    bool ReadStatus(std::uint8_t* value) override;

    // Opens the device for reading only, without claiming it: enough to learn that the port exists
    // and may be used. False with the reason in *error.
    static bool Probe(const std::string& device, std::string* error);

    const std::string& Device() const { return m_strDevice; }

private:
    std::string m_strDevice;
    int m_nFd = -1;
    bool m_bClaimed = false;
};
