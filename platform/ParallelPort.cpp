/*
 * Drives a PC parallel port through a ppdev file descriptor. Open gets the descriptor and claims
 * the port, and stores both facts in the object only after both steps succeed, so the register
 * calls can take a non-negative descriptor as proof of a claimed port. Close undoes this, and the
 * destructor runs it too. Probe leaves that state alone and uses a short-lived descriptor of its
 * own.
 */
#include "platform/ParallelPort.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace
{

// Why a device could not be opened, with the group hint where permissions are the cause.
std::string DescribeOpenFailure(const std::string& device, int error)
{
    std::string text = "The parallel port " + device + " cannot be opened: " + std::strerror(error) + ".";
    if (error == EACCES || error == EPERM)
    {
        // Stays "lp" when the device cannot be examined or its group id has no entry in the group
        // database.
        std::string groupName = "lp";
        struct stat info
        {
        };
        if (::stat(device.c_str(), &info) == 0)
            if (const struct group* entry = ::getgrgid(info.st_gid))
                groupName = entry->gr_name;
        text += "\nThe user must be a member of the group that owns /dev/parport* (\"" + groupName +
                "\"), for example: sudo usermod -aG " + groupName + " $USER, then log in again.";
    }
    else if (error == ENOENT || error == ENXIO || error == ENODEV)
        text +=
            "\nThis computer has no such port, or the kernel modules parport_pc and ppdev are not loaded.";
    return text;
}

}  // namespace

CParallelPort::CParallelPort(std::string device) : m_strDevice(std::move(device)) {}

CParallelPort::~CParallelPort()
{
    Close();
}

std::string CParallelPort::DeviceForAddress(int address)
{
    switch (address)
    {
        case kSecondPortAddress:
            return "/dev/parport1";
        case 956:
            return "/dev/parport2";
        // Address 888 and all unlisted addresses end up at the first port.
        default:
            return "/dev/parport0";
    }
}

bool CParallelPort::Open(std::string* error)
{
    // A second call keeps the claim already held and leaves *error untouched.
    if (m_nFd >= 0)
        return true;
    const int fd = ::open(m_strDevice.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
    {
        if (error)
            *error = DescribeOpenFailure(m_strDevice, errno);
        return false;
    }
    if (::ioctl(fd, PPCLAIM) != 0)
    {
        // Saved first, since close may overwrite errno before the message is built.
        const int claimError = errno;
        ::close(fd);
        if (error)
            *error =
                "The parallel port " + m_strDevice + " cannot be claimed: " + std::strerror(claimError) + ".";
        return false;
    }
    m_nFd = fd;
    m_bClaimed = true;
    return true;
}

void CParallelPort::Close()
{
    // Lets Close run twice, as when an explicit call is followed by the destructor.
    if (m_nFd < 0)
        return;
    if (m_bClaimed)
        ::ioctl(m_nFd, PPRELEASE);
    ::close(m_nFd);
    m_nFd = -1;
    m_bClaimed = false;
}

bool CParallelPort::WriteData(std::uint8_t value)
{
    unsigned char byte = value;
    return m_nFd >= 0 && ::ioctl(m_nFd, PPWDATA, &byte) == 0;
}

bool CParallelPort::ReadData(std::uint8_t* value)
{
    // The caller's byte changes only after the ioctl succeeds; ReadStatus works the same way.
    unsigned char byte = 0;
    if (m_nFd < 0 || ::ioctl(m_nFd, PPRDATA, &byte) != 0)
        return false;
    *value = byte;
    return true;
}

bool CParallelPort::ReadStatus(std::uint8_t* value)
{
    unsigned char byte = 0;
    if (m_nFd < 0 || ::ioctl(m_nFd, PPRSTATUS, &byte) != 0)
        return false;
    *value = byte;
    return true;
}

// Success does not promise that Open will work: that also needs write permission and the claim.
bool CParallelPort::Probe(const std::string& device, std::string* error)
{
    const int fd = ::open(device.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
    {
        if (error)
            *error = DescribeOpenFailure(device, errno);
        return false;
    }
    ::close(fd);
    return true;
}
