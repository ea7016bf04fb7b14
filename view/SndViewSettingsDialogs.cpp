// The window's intermodulation settings and the reverberation properties of the engine.
#include "view/SndView.h"

#include "display/settings/ViewSettings.h"
#include "engine/SoundIn.h"
#include "view/MeasurementSettingsRules.h"
#include "view/ViewFrame.h"

void CSndView::OnIntermodulationSettings()
{
    if (!EditIntermodulationSettings())
        return;
    if (m_pSettings->m_bIntermodulation)
    {
        ApplyIntermodulationTones();
        RestartDisplay();
    }
}

bool CSndView::EditIntermodulationSettings()
{
    if (!m_pWindow || !m_pSettings)
        return false;
    CViewSettings& settings = *m_pSettings;
    const settings_rules::ImdShown shown =
        settings_rules::ImdToDialog(settings.m_dImFrequency1, settings.m_dImFrequency2);
    CViewWindow::ImdValues values;
    values.frequency1 = shown.frequency1;
    values.frequency2 = shown.frequency2;
    values.autoDetect = shown.autoDetect;
    values.orders = settings.m_bImOrder;
    if (!m_pWindow->EditIntermodulation(values))
        return false;
    settings.m_dImFrequency1 = settings_rules::ImdStoredFrequency1(values.frequency1, values.autoDetect);
    settings.m_dImFrequency2 = values.frequency2;
    settings.m_bImOrder = values.orders;
    return true;
}

void CSndView::ApplyIntermodulationTones()
{
    // The two test frequencies and the product orders the window holds.
    const CViewSettings& settings = *m_pSettings;
    m_pPlot->m_dTone1 = settings.m_dImFrequency1;
    m_pPlot->m_dTone2 = settings.m_dImFrequency2;
    for (std::size_t order = 0; order < settings.m_bImOrder.size(); ++order)
        m_pPlot->m_abProductOrders[order] = settings.m_bImOrder[order];
}

void CSndView::OnReverbConfigure()
{
    if (!m_pWindow)
        return;
    // The wizard's band range is the one the evaluation shows.
    m_engine.m_irBandLowerLimit = m_engine.m_reverbWizard.minFrequency;
    m_engine.m_irBandUpperLimit = m_engine.m_reverbWizard.maxFrequency;
    CViewWindow::ReverbValues values;
    values.averagePoints = m_engine.m_irRegressionPoints;
    values.startLevel = m_engine.m_irDecayStartLevel;
    values.stopLevel = m_engine.m_irDecayEndLevel;
    values.targetLevel = m_engine.m_dDecayTarget;
    values.timeWindowMs = m_engine.m_irMaxLengthMs;
    values.minFrequency = m_engine.m_irBandLowerLimit;
    values.maxFrequency = m_engine.m_irBandUpperLimit;
    if (!m_pWindow->EditReverbProperties(values))
        return;
    m_engine.m_irRegressionPoints = values.averagePoints;
    m_engine.m_irDecayStartLevel = values.startLevel;
    m_engine.m_irDecayEndLevel = values.stopLevel;
    m_engine.m_dDecayTarget = values.targetLevel;
    m_engine.m_irMaxLengthMs = values.timeWindowMs;
    m_engine.m_irBandLowerLimit = values.minFrequency;
    m_engine.m_irBandUpperLimit = values.maxFrequency;
    m_engine.m_reverbWizard.minFrequency = values.minFrequency;
    m_engine.m_reverbWizard.maxFrequency = values.maxFrequency;
    // The held impulse response's decay figures are evaluated again at the next refresh: their
    // cache key holds every value set here.
}
