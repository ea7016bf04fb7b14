#include "app/DrawingBehindBox.h"

#include "app/AnalyzerApp.h"
#include "app/MainFrame.h"
#include "engine/SoundIn.h"
#include "platform/ui/UiThread.h"

ScopedDrawingBehindBox::ScopedDrawingBehindBox(CAnalyzerApp* app)
    : m_pEngine(app && platform::ui::IsUiThread() ? app->m_pEngine : nullptr)
{
    if (!m_pEngine)
        return;
    m_nHeld = m_pEngine->m_bProcessingEnabled.exchange(1);
    // Windows held until now have not drawn: they paint again once.
    if (m_nHeld != 1 && app->m_pMainWnd)
        app->m_pMainWnd->Refresh();
}

ScopedDrawingBehindBox::~ScopedDrawingBehindBox()
{
    if (m_pEngine)
        m_pEngine->m_bProcessingEnabled.store(m_nHeld);
}
