// The parallel port as the turntable's stepper drives it: a data register it writes (motor on,
// direction) and a status register it reads (step pulse, home switch). The Linux port goes through
// the kernel's ppdev interface; tests put an in-memory port behind the same interface.
//
// Threads: one thread at a time uses a port (the directivity sweep's worker thread, or the
// user-interface thread when it switches the motor off); the owner serialises them.
#pragma once

#include <cstdint>
#include <string>

class CIoPort
{
public:
    virtual ~CIoPort() = default;

    // Claims the port for this process. False with a sentence for the user in *error.
    virtual bool Open(std::string* error) = 0;
    // Releases the port (nothing when it is not open).
    virtual void Close() = 0;
    // False when the port is not open or the access failed.
    virtual bool WriteData(std::uint8_t value) = 0;
    virtual bool ReadData(std::uint8_t* value) = 0;
    virtual bool ReadStatus(std::uint8_t* value) = 0;
};
