// A window's job that tells it is still running (a sweep measuring into the window's table), for
// the cases of a command given meanwhile.
#pragma once

#include "view/SndView.h"

namespace viewtest
{

class RunningJob : public CSndView::CReportJob
{
public:
    bool IsRunning() const override { return true; }
    void RequestStop() override {}
};

}  // namespace viewtest
