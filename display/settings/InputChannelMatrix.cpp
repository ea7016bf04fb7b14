/*
 * Fills the channel records with defaults and exchanges them with an INI file, one section per
 * channel. Given a path, writing and reading both load the file as a batch first; writing then
 * collects the keys and commits them together. Both directions build section names with the same
 * helper, so a channel finds its own values again.
 */
#include "display/settings/InputChannelMatrix.h"

#include <algorithm>
#include <string>

#include "common/IniFile.h"
#include "display/Plot.h"
#include "platform/Places.h"

namespace
{

constexpr int kLabelChannel = 0;

// The index counts from 0 and the section from 1: channel 0 goes to "Input Channel Matrix CH#1".
std::string ChannelSection(int i)
{
    return std::string(CInputChannelMatrix::kSection) + " CH#" + std::to_string(i + 1);
}

}  // namespace

CInputChannelMatrix::CInputChannelMatrix()
{
    ResetDefaults();
}

void CInputChannelMatrix::ResetDefaults()
{
    const int white = FindNearestPaletteColor(RgbColor(255, 255, 255));
    for (int i = 0; i < m_nCount; ++i)
    {
        Cchannel_settings& channel = GetChannel(i);
        channel.m_bActive = 1;
        channel.m_nInputChannel = i;
        channel.m_dScaleDb = 0.0;
        channel.m_dPreScale = 1.0;
        channel.m_CurveStyle.m_nColorIndex = white;
        channel.m_CurveStyle.m_nWidth = 2;
        channel.m_CurveStyle.m_nPenStyle = PEN_STYLE_SOLID;
        channel.m_CurveStyle.m_nMarker = 0;
        channel.m_CurveStyle.m_strLabel = GetCurveLabel(i, kLabelChannel);
        channel.m_Operation.Reset(i);
    }
}

int CInputChannelMatrix::SetAllActive(int flag)
{
    for (int i = 0; i < m_nCount; ++i)
        GetChannel(i).m_bActive = flag;
    return m_nCount;
}

bool CInputChannelMatrix::WriteProfile(std::string_view iniPath) const
{
    CIniFile file;
    if (!file.SetFileName(iniPath) || !file.LoadBatch())
        return false;
    const bool ok = WriteProfile(file);
    // CommitBatch stands left of &&, so the collected keys are committed even when one of them
    // failed; the result is still false then.
    return file.CommitBatch() && ok;
}

bool CInputChannelMatrix::WriteProfile(const CIniFile& file) const
{
    bool ok = file.WriteInt(kSection, "Channels", m_nCount);
    // m_nCount is a public member, so it is capped at the array's 64 records; a count of zero or
    // less writes no channel section.
    const int count = std::min(m_nCount, kChannelCount);
    for (int i = 0; i < count; ++i)
        ok = GetChannel(i).WriteProfile(file, ChannelSection(i)) && ok;
    return ok;
}

// Leaves every channel unchanged when the path is not accepted or the file cannot be loaded.
void CInputChannelMatrix::ReadProfile(std::string_view iniPath)
{
    CIniFile file;
    if (!file.SetFileName(iniPath))
        return;
    // One reading of the file for all channels.
    if (!file.LoadBatch())
        return;
    const int count = std::min(m_nCount, kChannelCount);
    for (int i = 0; i < count; ++i)
    {
        Cchannel_settings& channel = GetChannel(i);
        const std::string section = ChannelSection(i);
        channel.m_bActive = file.ReadBool(section, "Active", channel.m_bActive != 0) ? 1 : 0;
        channel.m_nInputChannel = file.ReadInt(section, "Input Channel", channel.m_nInputChannel);
        channel.m_bCalibrated = file.ReadBool(section, "Calibrated", channel.m_bCalibrated != 0) ? 1 : 0;
        channel.m_dScaleDb = file.ReadDouble(section, "Scale dB", channel.m_dScaleDb);
        channel.m_dPreScale = file.ReadDouble(section, "Pre Scale", channel.m_dPreScale);
    }
}

std::filesystem::path CInputChannelMatrix::CalibrationFilePath()
{
    return platform::ConfigFolder() / kFileName;
}
