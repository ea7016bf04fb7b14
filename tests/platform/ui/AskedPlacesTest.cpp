// Reports of the places a window was asked to take against moves by the user, in the orders a
// window manager under load delivers them.
#include "platform/ui/AskedPlaces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using platform::ui::AskedPlaces;

enum class Step
{
    Ask,     // the program asks for the place
    Report,  // the window manager reports the window there
    Move,    // the program's own move event at the place
    Stands   // a report the toolkit hands on as no move (the window was moved there already)
};

struct Event
{
    Step step;
    wxPoint at;
    bool users = false;  // what a report or move is taken for
};

struct Case
{
    const char* name;
    std::vector<Event> events;
};

const wxPoint kA(10, 10);
const wxPoint kB(20, 10);
const wxPoint kC(30, 10);
const wxPoint kDrop(300, 200);

const Case kCases[] = {
    {"the reports come in the order asked, then a drag",
     {{Step::Ask, kA}, {Step::Ask, kB}, {Step::Report, kA}, {Step::Report, kB}, {Step::Report, kDrop, true}}},
    {"a late report of an earlier place after the window stood at the last",
     {{Step::Ask, kA},
      {Step::Ask, kB},
      {Step::Ask, kC},
      {Step::Report, kC},
      {Step::Report, kA},
      {Step::Report, kB},
      {Step::Report, kDrop, true}}},
    {"a place asked before the window stood at an earlier one and reported after it",
     {{Step::Ask, kA},
      {Step::Report, kA},
      {Step::Ask, kB},
      {Step::Report, kB},
      {Step::Ask, kC},
      {Step::Report, kC},
      {Step::Report, kA},
      {Step::Report, kB}}},
    {"the window manager's own place before the window stood where it was put",
     {{Step::Ask, kB}, {Step::Report, wxPoint(0, 0)}, {Step::Report, kB}, {Step::Report, kDrop, true}}},
    {"the program's own move to the place asked last stands for it",
     {{Step::Ask, kB}, {Step::Move, kB}, {Step::Report, kDrop, true}}},
    {"the program's own move elsewhere is not the user's",
     {{Step::Ask, kB}, {Step::Report, kB}, {Step::Move, kDrop}}},
    {"a report of the place asked last that the toolkit hands on as no move, then a drag",
     {{Step::Ask, kA}, {Step::Ask, kB}, {Step::Report, kA}, {Step::Stands, kB}, {Step::Report, kDrop, true}}},
    {"a window standing at an earlier place asked has not reached the last one",
     {{Step::Ask, kA}, {Step::Ask, kB}, {Step::Stands, kA}, {Step::Report, kDrop}}},
    {"a place asked again is the last one asked",
     {{Step::Ask, kA},
      {Step::Ask, kB},
      {Step::Ask, kA},
      {Step::Report, kA},
      {Step::Report, kB},
      {Step::Report, kDrop, true}}},
};

TEST(AskedPlacesTest, TellsReportsOfPlacesAskedFromTheUsersMove)
{
    for (const Case& c : kCases)
    {
        AskedPlaces places;
        std::size_t n = 0;
        for (const Event& event : c.events)
        {
            ++n;
            if (event.step == Step::Ask || event.step == Step::Stands)
            {
                event.step == Step::Ask ? places.Ask(event.at) : places.Stands(event.at);
                continue;
            }
            EXPECT_EQ(places.IsUsersMove(event.at, event.step == Step::Report), event.users)
                << c.name << ", event " << n << " at " << event.at.x << "," << event.at.y;
        }
    }
}

// The places are kept for a while, not for ever: a drag that ends where the window was put long
// ago is the user's.
TEST(AskedPlacesTest, KeepsTheRecentPlacesOnly)
{
    AskedPlaces places;
    EXPECT_TRUE(places.Empty());
    for (std::size_t i = 0; i <= AskedPlaces::kKept; ++i)
        places.Ask(wxPoint(static_cast<int>(i), 5));
    EXPECT_FALSE(places.Empty());
    const wxPoint last(static_cast<int>(AskedPlaces::kKept), 5);
    EXPECT_FALSE(places.IsUsersMove(last, true));
    EXPECT_FALSE(places.WasAsked(wxPoint(0, 5)));
    EXPECT_TRUE(places.WasAsked(wxPoint(1, 5)));
    EXPECT_FALSE(places.IsUsersMove(wxPoint(1, 5), true));
    EXPECT_TRUE(places.IsUsersMove(wxPoint(0, 5), true));
}

}  // namespace
