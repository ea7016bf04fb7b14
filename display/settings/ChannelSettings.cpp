/*
 * Works out a channel's gain and carries its settings to other channels, INI sections and the
 * archive. The two stored forms differ: the INI section also holds the prescaler and the
 * calibrated flag, while the archive has the style, active flag, input and gain.
 */
#include "display/settings/ChannelSettings.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "common/IniFile.h"
#include "platform/Archive.h"

double Cchannel_settings::EngineGainDb() const
{
    // The logarithm needs a positive, finite argument; otherwise the scale passes through
    // unchanged.
    if (!std::isfinite(m_dPreScale) || m_dPreScale <= 0.0)
        return m_dScaleDb;
    // A scale of 6 dB with a prescaler of 10 gives 6 - 20 = -14 dB.
    return m_dScaleDb - 20.0 * std::log10(m_dPreScale);
}

void Cchannel_settings::CopyFrom(const Cchannel_settings& other)
{
    m_bActive = other.m_bActive;
    m_nInputChannel = other.m_nInputChannel;
    m_dScaleDb = other.m_dScaleDb;
    m_CurveStyle.CopyFrom(other.m_CurveStyle);
    m_Operation = other.m_Operation;
    m_dPreScale = other.m_dPreScale;
    m_bCalibrated = other.m_bCalibrated;
    m_nCalibrationKind = other.m_nCalibrationKind;
}

bool Cchannel_settings::WriteProfile(std::string_view iniPath, std::string_view section) const
{
    CIniFile file;
    if (!file.SetFileName(iniPath))
        return false;
    return WriteProfile(file, section);
}

bool Cchannel_settings::WriteProfile(const CIniFile& file, std::string_view section) const
{
    bool ok = file.WriteBool(section, "Active", m_bActive != 0);
    // The write stands left of && so that one failed key does not keep the later ones from being
    // written.
    ok = file.WriteInt(section, "Input Channel", m_nInputChannel) && ok;
    ok = file.WriteBool(section, "Calibrated", m_bCalibrated != 0) && ok;
    ok = file.WriteDouble(section, "Scale dB", m_dScaleDb) && ok;
    ok = file.WriteDouble(section, "Pre Scale", m_dPreScale) && ok;
    ok = m_CurveStyle.WriteIni(file, section, "Line Style ") && ok;
    return ok;
}

void Cchannel_settings::Serialize(CArchive& ar)
{
    m_CurveStyle.Serialize(ar);
    if (ar.IsStoring())
    {
        ar << static_cast<std::int32_t>(m_bActive) << static_cast<std::int32_t>(m_nInputChannel)
           << m_dScaleDb;
        return;
    }
    std::int32_t active = 0;
    std::int32_t input = 0;
    double scale = 0.0;
    ar >> active >> input >> scale;
    m_bActive = active;
    m_nInputChannel = input;
    m_dScaleDb = scale;
}
