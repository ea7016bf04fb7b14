// The toolbars' places in the top row, as a settings file stores them.
#include "app/MainFrame.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include <algorithm>

// Collects the named bars found in the top row, sorts them by their stored rectangles and puts
// them back into the slots they held together. Other items of the row keep their positions.
void CMainFrame::PlaceToolbars(const std::vector<std::pair<std::string, PlotRect>>& rects)
{
    wxSizer* sizer = m_pDockTop ? m_pDockTop->GetSizer() : nullptr;
    if (!sizer)
        return;
    // What has to be read from the sizer item before Detach destroys it.
    struct Place
    {
        wxToolBar* bar;
        PlotRect rect;
        bool shown;
        int flag;
        int border;
    };
    std::vector<Place> places;
    std::vector<int> slots;
    for (const auto& [name, rect] : rects)
    {
        wxToolBar* bar = FindToolbar(name);
        if (!bar)
            continue;
        const int slot = [&]
        {
            for (std::size_t i = 0; i < sizer->GetItemCount(); ++i)
                if (sizer->GetItem(i)->GetWindow() == bar)
                    return static_cast<int>(i);
            return -1;
        }();
        // Skips bars outside the top row, and repeated names: the first rectangle for a bar
        // counts.
        if (slot < 0 ||
            std::any_of(places.begin(), places.end(), [&](const Place& p) { return p.bar == bar; }))
            continue;
        const wxSizerItem* item = sizer->GetItem(static_cast<std::size_t>(slot));
        places.push_back({bar, rect, item->IsShown(), item->GetFlag(), item->GetBorder()});
        slots.push_back(slot);
    }
    if (places.size() < 2)
        return;
    // The bars keep the row's slots they held; only their order among them follows the file.
    std::sort(slots.begin(), slots.end());
    std::stable_sort(
        places.begin(), places.end(),
        [](const Place& a, const Place& b)
        { return a.rect.top != b.rect.top ? a.rect.top < b.rect.top : a.rect.left < b.rect.left; });
    // All bars leave before one returns, and the slots are filled in ascending order, so each
    // index is valid. With slots 1 and 3 of four items, two remain; inserting at 1 makes three,
    // and 3 then appends.
    for (const Place& place : places)
        sizer->Detach(place.bar);
    for (std::size_t i = 0; i < places.size(); ++i)
    {
        sizer->Insert(static_cast<std::size_t>(slots[i]), places[i].bar, 0, places[i].flag, places[i].border);
        sizer->Show(places[i].bar, places[i].shown);
    }
    m_pDockTop->Layout();
    Layout();
}
