/*
 * Copies a curve and stores it as a header of counts and spacing, followed by the y floats and the
 * x floats.
 */
#include "display/settings/CurveData.h"

#include <algorithm>
#include <cstdint>

#include "platform/Archive.h"

void Ccurve_data::CopyFrom(const Ccurve_data& other)
{
    m_pY = other.m_pY;
    m_pX = other.m_pX;
    m_nCount = other.m_nCount;
    m_dDeltaX = other.m_dDeltaX;
    m_nReserved = other.m_nReserved;
}

void Ccurve_data::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        const int m = HasX() ? m_nCount : 0;
        ar << static_cast<std::int32_t>(m_nCount) << static_cast<std::int32_t>(m) << m_dDeltaX
           << static_cast<std::int32_t>(m_nReserved);
        // m_pY must hold at least m_nCount values, because the span takes its length from the
        // count and not from the vector.
        ar.WriteFloats(std::span<const float>(m_pY.data(), static_cast<std::size_t>(m_nCount)));
        ar.WriteFloats(std::span<const float>(m_pX.data(), static_cast<std::size_t>(m)));
        return;
    }
    std::int32_t n = 0;
    std::int32_t m = 0;
    double deltaX = 0.0;
    std::int32_t reserved = 0;
    ar >> n >> m >> deltaX >> reserved;
    if (n < 0 || n > kMaxPoints || (m != 0 && m != n))
        throw platform::ArchiveError(platform::ArchiveCause::Malformed, "curve point count out of range");
    // The curve is emptied before the arrays are read, so a read that throws leaves a count of 0
    // with no values.
    m_pY.clear();
    m_pX.clear();
    m_nCount = 0;
    std::vector<float> y = ar.ReadFloats(static_cast<std::size_t>(n));
    std::vector<float> x = ar.ReadFloats(static_cast<std::size_t>(m));
    m_pY = std::move(y);
    m_pX = std::move(x);
    m_nCount = n;
    m_dDeltaX = deltaX;
    m_nReserved = reserved;
}
