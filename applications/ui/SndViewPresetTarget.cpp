#include "applications/ui/SndViewPresetTarget.h"

#include <wx/defs.h>

#include "display/settings/ViewSettings.h"
#include "engine/SigGenSettings.h"
#include "engine/SoundIn.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/MessageBoxService.h"
#include "texts/TextTable.h"
#include "view/ParamViewManager.h"
#include "view/SndView.h"
#include "view/ViewModes.h"

namespace
{

// The energy-decay plot's flag among the impulse plots.
constexpr int kEnergyDecayPlot = viewmode::kImpulseEnergyDecay - viewmode::kImpulseResponse;
constexpr int kTextError = 1000040;  // "Error"

class CSndViewPresetTarget : public CPresetTarget
{
public:
    explicit CSndViewPresetTarget(CSndView& view) : m_view(view), m_engine(view.GetEngine()) {}

    void ShowHelpBox(const char* text, int helpContext) override
    {
        // The help opens at the preset's topic first; the box's own Help button opens it again.
        platform::ui::ShowHelp(static_cast<unsigned long>(helpContext));
        platform::ui::ShowInformationWithHelp(text, "Tessarin", static_cast<unsigned long>(helpContext));
    }
    void Stop() override
    {
        m_view.OnStop();
        m_engine.StopInput();
        m_view.ResetViewFlags();
    }
    void WriteSettings(const PresetSettings& s) override
    {
        if (s.mlsSize)
            m_engine.m_nMlsLength = *s.mlsSize;
        if (s.fftSize)
            m_engine.SetFftSize(*s.fftSize);
        if (s.windowType)
            m_engine.m_nWindowType = *s.windowType;
        if (s.mlsMode)
            m_engine.m_bMlsMode = *s.mlsMode;
        if (s.chirpExcitation)
            m_engine.m_bChirpExcitation = *s.chirpExcitation;
        if (s.mlsSubmode)
            m_engine.m_nMlsDisplayKind = *s.mlsSubmode;
        if (s.weightType)
            m_engine.m_nWeightingType = *s.weightType;
        if (s.channelMode)
            m_engine.m_nChannelMode = *s.channelMode;
        if (s.energyDecay)
            m_view.m_abImpulsePlot[kEnergyDecayPlot] = *s.energyDecay;
        if (s.firstTwoChannelsActive)
            if (CViewSettings* settings = m_view.GetSettings())
            {
                settings->m_Channels.GetChannel(0).m_bActive = 1;
                settings->m_Channels.GetChannel(1).m_bActive = 1;
            }
    }
    int EnsureGeneratorProgram() override { return m_view.EnsureGeneratorProgram(1); }
    void TellError(const char* text) override
    {
        platform::ui::ShowMessageBox(text, GetText(kTextError), wxOK | wxICON_ERROR);
    }
    void ApplyGenerator(const HostGeneratorRecord& fields) override
    {
        CSigGen_settings record;
        record.SetDefaults();
        record.m_flags = fields.flags;
        if (fields.mode >= 0)
            record.m_mode = fields.mode;
        if (fields.frequency >= 0.0)
            record.m_frequency = fields.frequency;
        if (fields.mlsLength >= 0)
            record.m_mls_length = fields.mlsLength;
        if (fields.output >= 0)
            record.m_output_on = fields.output;
        m_view.ApplyGeneratorSettings(record);
    }
    void Start() override
    {
        m_view.OnStart();
        m_view.RestartDisplay();
    }
    void ClearEnergyDecay() override { m_view.m_abImpulsePlot[kEnergyDecayPlot] = 0; }
    void ReplaceMeters(int first, int second) override
    {
        CParamViewManager& meters = m_view.GetParamViews();
        meters.RemoveAll();
        for (const int parameter : {first, second})
        {
            const int index = meters.AddParamView() - 1;
            if (index >= 0 && index < meters.GetCount())
                meters.GetState(index).nParameter = parameter;
        }
        m_view.OnAlignParamViews();
    }

private:
    CSndView& m_view;
    CSoundIn& m_engine;
};

}  // namespace

bool RunViewPreset(CSndView& view, int command)
{
    CSndViewPresetTarget target(view);
    return RunPreset(target, command);
}
