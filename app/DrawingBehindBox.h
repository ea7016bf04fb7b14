// The measurement windows draw while a message box is up, also when the code that raised it holds
// them (a preset building its workspace, new settings taking effect): behind the box they show their
// axes and grid, not a black area. The hold comes back when the box goes.
//
// Threads: user-interface thread; made on another thread it does nothing (the box then belongs to
// a worker, which holds no windows).
#pragma once

class CAnalyzerApp;
class CSoundIn;

class ScopedDrawingBehindBox
{
public:
    explicit ScopedDrawingBehindBox(CAnalyzerApp* app);
    ~ScopedDrawingBehindBox();
    ScopedDrawingBehindBox(const ScopedDrawingBehindBox&) = delete;
    ScopedDrawingBehindBox& operator=(const ScopedDrawingBehindBox&) = delete;

private:
    CSoundIn* m_pEngine = nullptr;
    int m_nHeld = 1;
};
