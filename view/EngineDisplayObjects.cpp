/*
 * Builds the default axis presets, curve styles, channel styles and colour scheme, and loads saved
 * ones in two phases. Serialize reads into a separate copy held by m_pLoaded, and Commit copies
 * that over the live records, so an archive error thrown midway leaves the live ones untouched.
 * Attach registers both phases as engine hooks; the commit hook then also routes the engine's
 * intake from the new channel records. Storing and loading must walk the records in the same
 * order: stored presets, scheme, curve styles, channels.
 */
#include "view/EngineDisplayObjects.h"

#include "engine/SoundIn.h"
#include "platform/Archive.h"
#include "platform/NumberFormat.h"
#include "texts/TextTable.h"
#include "view/ViewTexts.h"

namespace
{

// Colour index every channel's curve starts with.
constexpr int kChannelColorIndex = 10;

// One row of kPresets; InitDefaults copies the flags and limits unchanged and turns the texts code
// into titles and units.
struct PresetDefaults
{
    int logX;
    int logY;
    double yMin;
    double yMax;
    double xMin;
    double xMax;  // 0 to -1: the full range of the mode
    int texts;    // 0 the frequency/level texts, 1 none, 2 the reverberation texts
};

// A row's position is its preset index, which kStoredPresets and CDefaultAxisRecords refer to, so
// inserting or reordering rows would shift what they select.
constexpr std::array<PresetDefaults, CEngineDisplayObjects::kAxisPresets> kPresets = {{
    {1, 1, -100.0, 10.0, 0.0, -1.0, 0},     // 0
    {1, 1, -100.0, 10.0, 0.0, -1.0, 0},     // 1
    {1, 0, -180.0, 180.0, 0.0, -1.0, 0},    // 2
    {0, 0, -1.1, 1.1, 0.0, -1.0, 0},        // 3
    {0, 0, 0.0, 0.0, 0.0, -1.0, 1},         // 4
    {1, 0, -180.0, 180.0, 0.0, -1.0, 0},    // 5
    {0, 0, -1.1, 1.1, 0.0, -1.0, 0},        // 6
    {1, 1, -100.0, 10.0, 0.0, -1.0, 0},     // 7
    {1, 0, 0.0, 1000.0, 0.0, -1.0, 0},      // 8
    {1, 1, -100.0, 10.0, 0.0, -1.0, 0},     // 9
    {1, 1, -100.0, 10.0, 5.0, 21000.0, 0},  // 10
    {0, 1, -60.0, 10.0, 0.0, -1.0, 0},      // 11
    {1, 1, 0.0, 5.0, 50.0, 20000.0, 0},     // 12
    {0, 0, -0.1, 1.1, 0.0, -1.0, 0},        // 13
    {0, 0, -1.1, 1.1, 0.0, -1.0, 0},        // 14
    {0, 1, -60.0, 10.0, 0.0, -1.0, 0},      // 15
    {1, 0, -100.0, 10.0, 0.0, -1.0, 0},     // 16
    {0, 0, -100.0, 10.0, 0.0, -1.0, 0},     // 17
    {0, 0, 0.0, 180.0, 0.0, 26.0, 0},       // 18
    {1, 0, 0.0, 2000.0, 0.0, -1.0, 2},      // 19
    {0, 0, -100.0, 10.0, 0.0, 180.0, 1},    // 20
    {1, 1, -100.0, 10.0, 0.0, -1.0, 0},     // 21
    {0, 1, -60.0, 10.0, 0.0, -1.0, 0},      // 22
}};

// The first four curve styles: colour index, width, pen style, marker.
constexpr std::array<std::array<int, 4>, 4> kFirstStyles = {
    {{1, 2, 0, 0}, {3, 2, 0, 0}, {2, 2, 0, 0}, {6, 1, 2, 0}}};

// The format must take exactly one string, the looked-up text.
std::string WithText(const char* format, int textId)
{
    return platform::FormatC(format, GetText(textId).c_str());
}

}  // namespace

// The records read by Serialize and waiting for Commit. It has the same sets as the live object,
// so Commit can copy them one to one.
struct CEngineDisplayObjects::Loaded
{
    std::array<CAxisProp, kAxisPresets> presets;
    CColorScheme scheme;
    std::array<CCurveStyle, kCurveStyles> styles;
    CInputChannelMatrix channels;
};

CEngineDisplayObjects::CEngineDisplayObjects()
{
    InitDefaults();
}

// Defaulted here because unique_ptr needs the complete Loaded type to delete it, and the header
// only declares it.
CEngineDisplayObjects::~CEngineDisplayObjects() = default;

void CEngineDisplayObjects::InitDefaults()
{
    for (std::size_t i = 0; i < kPresets.size(); ++i)
    {
        const PresetDefaults& d = kPresets[i];
        CAxisProp& preset = m_axisPresets[i];
        // Starts from a fresh record, so a row with texts 1 keeps the titles and units of a
        // default CAxisProp and nothing survives from earlier settings.
        preset = CAxisProp();
        preset.m_bLogX = d.logX;
        preset.m_bLogY = d.logY;
        preset.m_dYMin = d.yMin;
        preset.m_dYMax = d.yMax;
        preset.m_dXMin = d.xMin;
        preset.m_dXMax = d.xMax;
        if (d.texts == 0)
        {
            preset.m_strXTitle = WithText("%s [Hz]", view_text::kFrequency);
            preset.m_strYTitle = WithText("%s [dB]", view_text::kLevel);
            // Preset 0 carries the degree sign as its x unit; the copies took "Hz" before.
            preset.m_strXUnit = i == 0 ? view_text::kDegreeSign : "Hz";
            preset.m_strYUnit = "dB";
        }
        else if (d.texts == 2)
        {
            preset.m_strXTitle = WithText("%s [Hz]", view_text::kFrequency);
            preset.m_strYTitle = "reverb. time [ms]";
            preset.m_strXUnit = "Hz";
            preset.m_strYUnit = "ms";
        }
    }
    // All 128 styles are reset first; only the first four then get values from kFirstStyles.
    for (CCurveStyle& style : m_curveStyles)
        style = CCurveStyle();
    for (std::size_t i = 0; i < kFirstStyles.size(); ++i)
    {
        CCurveStyle& style = m_curveStyles[i];
        style.m_nColorIndex = kFirstStyles[i][0];
        style.m_nWidth = kFirstStyles[i][1];
        style.m_nPenStyle = kFirstStyles[i][2];
        style.m_nMarker = kFirstStyles[i][3];
    }
    m_channels = CInputChannelMatrix();
    for (int c = 0; c < CInputChannelMatrix::kChannelCount; ++c)
        m_channels.GetChannel(c).m_CurveStyle.m_nColorIndex = kChannelColorIndex;
    // Has to follow the loop, which would otherwise set the colour index of these two channels
    // back to 10.
    m_channels.GetChannel(0).m_CurveStyle.CopyFrom(m_curveStyles[0]);
    m_channels.GetChannel(1).m_CurveStyle.CopyFrom(m_curveStyles[1]);
    m_colorScheme = CColorScheme();
    m_colorScheme.SnapToPalette();
    // Drops a load that was read but not committed, so that a later Commit cannot overwrite these
    // defaults.
    m_pLoaded.reset();
}

void CEngineDisplayObjects::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        for (int index : kStoredPresets)
            m_axisPresets[static_cast<std::size_t>(index)].Serialize(ar);
        m_colorScheme.Serialize(ar);
        for (CCurveStyle& style : m_curveStyles)
            style.Serialize(ar);
        for (int c = 0; c < CInputChannelMatrix::kChannelCount; ++c)
            m_channels.GetChannel(c).Serialize(ar);
        return;
    }
    // Read into copies of the records in force: what the block does not store stays as it is.
    auto loaded = std::make_unique<Loaded>();
    // Presets 14 to 22 are not in kStoredPresets and get their values only from this copy; without
    // it Commit would replace them with default records.
    for (std::size_t i = 0; i < m_axisPresets.size(); ++i)
        loaded->presets[i].CopyFrom(m_axisPresets[i]);
    loaded->scheme = m_colorScheme;
    for (std::size_t i = 0; i < m_curveStyles.size(); ++i)
        loaded->styles[i].CopyFrom(m_curveStyles[i]);
    for (int c = 0; c < CInputChannelMatrix::kChannelCount; ++c)
        loaded->channels.GetChannel(c).CopyFrom(m_channels.GetChannel(c));
    // Follows the stored order, not the index order: the second record in the archive is preset 4
    // and the third is preset 3.
    for (int index : kStoredPresets)
        loaded->presets[static_cast<std::size_t>(index)].Serialize(ar);
    loaded->scheme.Serialize(ar);
    for (CCurveStyle& style : loaded->styles)
        style.Serialize(ar);
    for (int c = 0; c < CInputChannelMatrix::kChannelCount; ++c)
        loaded->channels.GetChannel(c).Serialize(ar);
    // Reached only when no read has thrown; it replaces an earlier load that was never committed.
    m_pLoaded = std::move(loaded);
}

void CEngineDisplayObjects::Commit()
{
    // Without a pending load the live records stay as they are, so a second Commit in a row does
    // nothing.
    if (!m_pLoaded)
        return;
    for (std::size_t i = 0; i < m_axisPresets.size(); ++i)
        m_axisPresets[i].CopyFrom(m_pLoaded->presets[i]);
    m_colorScheme = m_pLoaded->scheme;
    for (std::size_t i = 0; i < m_curveStyles.size(); ++i)
        m_curveStyles[i].CopyFrom(m_pLoaded->styles[i]);
    // Copies into the existing channel records instead of exchanging them, because the engine
    // holds pointers to their m_Operation from Attach.
    for (int c = 0; c < CInputChannelMatrix::kChannelCount; ++c)
        m_channels.GetChannel(c).CopyFrom(m_pLoaded->channels.GetChannel(c));
    m_pLoaded.reset();
}

// The hooks capture this object and the engine by reference, and the engine keeps pointers into
// m_channels, so this object must live as long as the engine uses them.
void CEngineDisplayObjects::Attach(CSoundIn& engine)
{
    engine.m_serializeOwnedObjects = [this](CArchive& ar) { Serialize(ar); };
    engine.m_commitOwnedObjects = [this, &engine]
    {
        // Commit comes first because the routing is read from the live channel records.
        Commit();
        ApplyChannelRouting(engine);
    };
    for (int c = 0; c < CInputChannelMatrix::kChannelCount; ++c)
        engine.m_channelOperations[static_cast<std::size_t>(c)] = &m_channels.GetChannel(c).m_Operation;
}

// Builds a route for every channel, inactive ones included with a false flag, and passes the whole
// table in one call.
void CEngineDisplayObjects::ApplyChannelRouting(CSoundIn& engine) const
{
    std::array<CSoundIn::ChannelRoute, CInputChannelMatrix::kChannelCount> routes;
    for (int c = 0; c < CInputChannelMatrix::kChannelCount; ++c)
    {
        const Cchannel_settings& channel = m_channels.GetChannel(c);
        routes[static_cast<std::size_t>(c)] = {channel.m_nInputChannel, channel.EngineGainDb(),
                                               channel.m_bActive != 0};
    }
    engine.SetChannelRouting(routes);
}

CEngineDisplayObjects& GetEngineDisplayObjects()
{
    static CEngineDisplayObjects objects;
    return objects;
}
