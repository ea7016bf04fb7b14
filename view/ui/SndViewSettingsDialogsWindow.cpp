// CSndViewWindow: the intermodulation settings and the reverberation properties dialogs.
#include "view/ui/MeasurementValueDlgs.h"
#include "view/ui/SndViewWindow.h"

// Runs the modal dialogs for the intermodulation and reverberation settings. Each method copies
// the caller's values into the dialog's fields, shows it, and copies them back only after OK, so a
// cancelled dialog leaves the caller's struct untouched. A new setting has to be added to both
// copies, or edits to it are lost.
bool CSndViewWindow::EditIntermodulation(ImdValues& values)
{
    CImdSettingsDlg dialog(wxGetTopLevelParent(this));
    dialog.m_bAutoDetect = values.autoDetect ? 1 : 0;
    dialog.m_dFrequency1 = values.frequency1;
    dialog.m_dFrequency2 = values.frequency2;
    dialog.m_bOrders = values.orders;
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // The dialog holds this flag as a number: any value other than 0 counts as true.
    values.autoDetect = dialog.m_bAutoDetect != 0;
    values.frequency1 = dialog.m_dFrequency1;
    values.frequency2 = dialog.m_dFrequency2;
    values.orders = dialog.m_bOrders;
    return true;
}

bool CSndViewWindow::EditReverbProperties(ReverbValues& values)
{
    CReverbPropertiesDlg dialog(wxGetTopLevelParent(this));
    dialog.m_nAveragePoints = values.averagePoints;
    dialog.m_dStartLevel = values.startLevel;
    dialog.m_dStopLevel = values.stopLevel;
    dialog.m_dTargetLevel = values.targetLevel;
    dialog.m_dTimeWindowMs = values.timeWindowMs;
    dialog.m_dMinFrequency = values.minFrequency;
    dialog.m_dMaxFrequency = values.maxFrequency;
    if (dialog.ShowModal() != wxID_OK)
        return false;
    values.averagePoints = dialog.m_nAveragePoints;
    values.startLevel = dialog.m_dStartLevel;
    values.stopLevel = dialog.m_dStopLevel;
    values.targetLevel = dialog.m_dTargetLevel;
    values.timeWindowMs = dialog.m_dTimeWindowMs;
    values.minFrequency = dialog.m_dMinFrequency;
    values.maxFrequency = dialog.m_dMaxFrequency;
    return true;
}
