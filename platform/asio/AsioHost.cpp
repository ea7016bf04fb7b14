/*
 * Forwards host calls to the driver held by the program-wide loader, looking it up afresh each
 * time so that no driver pointer is kept between calls. A driver must be loaded before AsioInit; a
 * failed AsioInit or an AsioExit releases it, and the wrappers then answer kNotPresent until
 * another is loaded. AsioQuerySetup and AsioMakeTimeInfo are built on these wrappers, while
 * AsioMessage answers a driver's questions from constants alone.
 */
#include "platform/asio/AsioHost.h"

#include "platform/asio/AsioDriverList.h"

#include <cstring>

namespace
{

// Asks HasAsioDriverLoader first, because GetAsioDriverLoader would create a loader just to report
// that it is empty. The loader keeps ownership of the result, which is valid only until the driver
// is unloaded.
CAsioDriver* Driver()
{
    return HasAsioDriverLoader() ? GetAsioDriverLoader().GetDriver() : nullptr;
}

}  // namespace

int AsioInit(AsioDriverInfo& info, void* systemHandle)
{
    CAsioDriver* driver = Driver();
    info.name = "No ASIO Driver";
    info.version = 0;
    if (!driver)
    {
        info.errorMessage = "No ASIO Driver Error";
        return asio::kNotPresent;
    }
    if (!driver->Init(systemHandle))
    {
        // The text is copied before the unload, which destroys the driver it comes from. The name
        // and version keep the placeholder values set above.
        info.errorMessage = driver->GetErrorMessage();
        GetAsioDriverLoader().UnloadCurrentDriver();
        return asio::kNotPresent;
    }
    info.name = driver->GetDriverName();
    info.version = driver->GetDriverVersion();
    info.errorMessage = "No ASIO Driver Error";
    return asio::kOk;
}

int AsioExit()
{
    if (!Driver())
        return asio::kNotPresent;
    GetAsioDriverLoader().UnloadCurrentDriver();
    return asio::kOk;
}

std::string AsioGetErrorMessage()
{
    CAsioDriver* driver = Driver();
    return driver ? driver->GetErrorMessage() : std::string();
}

int AsioStart()
{
    CAsioDriver* driver = Driver();
    return driver ? driver->Start() : asio::kNotPresent;
}

int AsioStop()
{
    CAsioDriver* driver = Driver();
    return driver ? driver->Stop() : asio::kNotPresent;
}

int AsioGetChannels(int& inputs, int& outputs)
{
    // Cleared before the driver is asked, so a driver that returns an error without writing leaves
    // zeros, not the caller's old values. The other numeric getters do the same.
    inputs = outputs = 0;
    CAsioDriver* driver = Driver();
    return driver ? driver->GetChannels(inputs, outputs) : asio::kNotPresent;
}

int AsioGetLatencies(int& input, int& output)
{
    input = output = 0;
    CAsioDriver* driver = Driver();
    return driver ? driver->GetLatencies(input, output) : asio::kNotPresent;
}

int AsioGetBufferSize(int& minimum, int& maximum, int& preferred, int& granularity)
{
    minimum = maximum = preferred = granularity = 0;
    CAsioDriver* driver = Driver();
    return driver ? driver->GetBufferSize(minimum, maximum, preferred, granularity) : asio::kNotPresent;
}

int AsioCanSampleRate(double rate)
{
    CAsioDriver* driver = Driver();
    return driver ? driver->CanSampleRate(rate) : asio::kNotPresent;
}

int AsioGetSampleRate(double& rate)
{
    rate = 0.0;
    CAsioDriver* driver = Driver();
    return driver ? driver->GetSampleRate(rate) : asio::kNotPresent;
}

int AsioSetSampleRate(double rate)
{
    CAsioDriver* driver = Driver();
    return driver ? driver->SetSampleRate(rate) : asio::kNotPresent;
}

int AsioGetClockSources(int& count)
{
    count = 0;
    CAsioDriver* driver = Driver();
    return driver ? driver->GetClockSources(count) : asio::kNotPresent;
}

int AsioGetSamplePosition(std::int64_t& position, std::int64_t& systemTimeNs)
{
    position = systemTimeNs = 0;
    CAsioDriver* driver = Driver();
    return driver ? driver->GetSamplePosition(position, systemTimeNs) : asio::kNotPresent;
}

int AsioGetChannelInfo(asio::ChannelInfo& info)
{
    CAsioDriver* driver = Driver();
    if (!driver)
    {
        // The channel and isInput fields the caller filled in are left as they were.
        info.type = -1;
        info.channelGroup = 0;
        std::strcpy(info.name, "None");
        return asio::kNotPresent;
    }
    return driver->GetChannelInfo(info);
}

int AsioCreateBuffers(asio::BufferInfo* infos, int count, int bufferSize, const asio::Callbacks& callbacks)
{
    CAsioDriver* driver = Driver();
    if (!driver)
    {
        // A null array or a count of zero or less skips the loop, and the result is still
        // kNotPresent.
        for (int i = 0; infos && i < count; ++i)
            infos[i].buffers[0] = infos[i].buffers[1] = nullptr;
        return asio::kNotPresent;
    }
    return driver->CreateBuffers(infos, count, bufferSize, callbacks);
}

int AsioDisposeBuffers()
{
    CAsioDriver* driver = Driver();
    return driver ? driver->DisposeBuffers() : asio::kNotPresent;
}

int AsioControlPanel()
{
    CAsioDriver* driver = Driver();
    return driver ? driver->ControlPanel() : asio::kNotPresent;
}

int AsioOutputReady()
{
    CAsioDriver* driver = Driver();
    return driver ? driver->OutputReady() : asio::kNotPresent;
}

int AsioQuerySetup(double wantedRate, double highestRate, AsioDriverSetup& setup)
{
    // The result is ignored because a refusal need not be fatal: the rate read back below decides.
    // If 44100 is refused and the driver stays at 48000 with highestRate 96000, the setup succeeds
    // with 48000.
    AsioSetSampleRate(wantedRate);
    if (AsioGetChannels(setup.inputs, setup.outputs) != asio::kOk)
        return -1;
    if (AsioGetBufferSize(setup.minimumSize, setup.maximumSize, setup.preferredSize, setup.granularity) !=
        asio::kOk)
        return -2;
    if (AsioGetSampleRate(setup.sampleRate) != asio::kOk)
        return -3;
    // Only an unusable rate makes the request mandatory. A reported 192000 against a limit of
    // 96000 is asked for again, and this time a refusal ends the query with -5.
    if (setup.sampleRate <= 0.0 || setup.sampleRate > highestRate)
    {
        if (AsioSetSampleRate(wantedRate) != asio::kOk)
            return -5;
        if (AsioGetSampleRate(setup.sampleRate) != asio::kOk)
            return -6;
    }
    // Any answer but kOk only clears the flag; a driver without this feature still passes the
    // query.
    setup.outputReady = AsioOutputReady() == asio::kOk;
    return 0;
}

// Replies only: it keeps no state and calls no driver, so a host that must act on a request needs
// its own handling around it.
long AsioMessage(long selector, long value, void* /*message*/, double* /*opt*/)
{
    using namespace asio::message;
    switch (selector)
    {
        // Here value holds the selector being asked about. kBufferSizeChange is not in the list,
        // so it gets 0 both here and when it is sent itself.
        case kSelectorSupported:
            switch (value)
            {
                case kEngineVersion:
                case kResetRequest:
                case kResyncRequest:
                case kLatenciesChanged:
                case kSupportsTimeInfo:
                case kSupportsTimeCode:
                case kMmcCommand:
                    return 1;
                default:
                    return 0;
            }
        // This reply is a number, not the yes or no of the other cases.
        case kEngineVersion:
            return 2;
        case kResetRequest:
        case kResyncRequest:
        case kLatenciesChanged:
        case kSupportsTimeInfo:
            return 1;
        default:
            return 0;
    }
}

asio::TimeInfo AsioMakeTimeInfo(double sampleRate)
{
    asio::TimeInfo time;
    time.sampleRate = sampleRate;
    std::int64_t position = 0;
    std::int64_t systemTime = 0;
    // When the position cannot be read, flags stays 0 and both times stay 0.0, so a reader must
    // check the flags before using them. The sample rate is the caller's and is set either way.
    if (AsioGetSamplePosition(position, systemTime) == asio::kOk)
    {
        time.samplePosition = static_cast<double>(position);
        // A double holds whole numbers exactly up to 2^53, which is about 104 days in nanoseconds;
        // larger times are rounded.
        time.systemTime = static_cast<double>(systemTime);
        time.flags = asio::TimeInfo::kSystemTimeValid | asio::TimeInfo::kSamplePositionValid;
    }
    return time;
}
