// The measurement window's page settings: what its printout carries besides the plot.
#include "display/settings/ViewSettings.h"
#include "view/SndView.h"
#include "view/ViewFrame.h"

void CSndView::OnPageSettings()
{
    if (!m_pWindow || !m_pSettings)
        return;
    int printAnnotation = m_pSettings->m_bPrintAnnotation;
    std::string annotation = m_pSettings->m_strPrintAnnotation;
    std::string title = m_pSettings->m_strWindowTitle;
    if (!m_pWindow->EditPageSettings(printAnnotation, annotation, title))
        return;
    m_pSettings->m_bPrintAnnotation = printAnnotation;
    m_pSettings->m_strPrintAnnotation = annotation;
    m_pSettings->m_strWindowTitle = title;
    if (!title.empty())
        m_pWindow->SetFrameTitle(title);
}
