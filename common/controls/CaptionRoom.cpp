#include "common/controls/CaptionRoom.h"

namespace
{
// The title bar's icon and buttons, and the room around each of them and the caption.
constexpr int kBarItems = 4;
constexpr int kItemRoom = 8;
}  // namespace

int CaptionRoom(const wxTopLevelWindow& window)
{
    const wxFont bold = window.GetFont().Bold();
    int width = 0;
    int height = 0;
    window.GetTextExtent(window.GetTitle(), &width, &height, nullptr, nullptr, &bold);
    return width + kBarItems * (height + kItemRoom) + 2 * kItemRoom;
}

bool WidenForCaption(wxTopLevelWindow& window)
{
    const int wanted = CaptionRoom(window);
    const wxSize fitted = window.GetSize();
    if (fitted.x >= wanted)
        return false;
    window.SetMinSize(wxSize(wanted, fitted.y));
    window.SetSize(wxSize(wanted, fitted.y));
    return true;
}

void ShowWholeCaption(wxTopLevelWindow& window)
{
    if (WidenForCaption(window))
        window.CentreOnParent();
}
