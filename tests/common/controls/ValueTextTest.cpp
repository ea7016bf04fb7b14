#include "common/controls/ValueText.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ui/ScreenCapture.h"
#include "tests/support/WxEnvironment.h"

namespace
{

// Lets the toolkit lay out and paint what is pending.
void Settle()
{
    for (int i = 0; i < 15; ++i)
    {
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The rows and columns of a window on the screen that hold ink: pixels far from the colour of its top
// left corner. Empty when nothing is drawn.
wxRect InkOf(const wxWindow& window)
{
    const wxImage picture = platform::ui::CaptureScreen(window.GetScreenRect());
    wxRect ink;
    for (int y = 0; picture.IsOk() && y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x)
        {
            const int distance = std::abs(picture.GetRed(x, y) - picture.GetRed(0, 0)) +
                                 std::abs(picture.GetGreen(x, y) - picture.GetGreen(0, 0)) +
                                 std::abs(picture.GetBlue(x, y) - picture.GetBlue(0, 0));
            if (distance > 3 * 64)
                ink = ink.IsEmpty() ? wxRect(x, y, 1, 1) : ink.Union(wxRect(x, y, 1, 1));
        }
    return ink;
}

// A window with one row as a readout window lays it out: a label and a right-aligned value, each
// taking half the row.
class ValueTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!testsupport::WxStarted())
            GTEST_SKIP() << "no display";
        m_pDialog = new wxDialog(nullptr, wxID_ANY, "value text", wxPoint(40, 40), wxSize(240, 80));
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        m_pLabel = new wxStaticText(m_pDialog, wxID_ANY, "Level");
        m_pValue = new CValueText(m_pDialog, kValueId, wxALIGN_RIGHT);
        row->Add(m_pLabel, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        row->Add(m_pValue, 1, wxALIGN_CENTER_VERTICAL);
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(row, 0, wxEXPAND | wxALL, 4);
        m_pDialog->SetSizer(column);
        m_pValue->SetLabel("-20.00 dB");
        m_pDialog->Layout();
        m_pValue->Bind(wxEVT_PAINT,
                       [this](wxPaintEvent& event)
                       {
                           ++m_nPaints;
                           event.Skip();
                       });
        m_pDialog->Show();
        Settle();
    }

    void TearDown() override
    {
        if (m_pDialog)
            m_pDialog->Destroy();
        wxTheApp->Yield(true);
    }

    // The first and last columns of the value's screen rectangle that hold text (-1 when none).
    std::pair<int, int> InkColumns()
    {
        const wxRect ink = InkOf(*m_pValue);
        return ink.IsEmpty() ? std::pair{-1, -1} : std::pair{ink.GetLeft(), ink.GetRight()};
    }

    static constexpr int kValueId = 242;
    wxDialog* m_pDialog = nullptr;
    wxStaticText* m_pLabel = nullptr;
    CValueText* m_pValue = nullptr;
    int m_nPaints = 0;
};

// The value stands where a label of the toolkit would: as high as one, in the right half of the row,
// its text against the right edge; the window finds it by its id and reads its text.
TEST_F(ValueTextTest, StandsAsALabelWouldWithItsTextAtTheRightEdge)
{
    wxStaticText reference(m_pDialog, wxID_ANY, "-20.00 dB");
    reference.Hide();
    EXPECT_EQ(m_pValue->GetBestSize().y, reference.GetBestSize().y);
    EXPECT_NEAR(m_pValue->GetBestSize().x, reference.GetBestSize().x, 1);
    EXPECT_EQ(m_pValue->GetRect().GetRight() + 4 + 1, m_pDialog->GetClientSize().x);
    EXPECT_EQ(m_pDialog->FindWindow(kValueId)->GetLabel(), "-20.00 dB");

    const auto [first, last] = InkColumns();
    ASSERT_GE(first, 0) << "no text drawn";
    EXPECT_GE(last, m_pValue->GetSize().x - 3) << "the text ends at the right edge";
    EXPECT_NEAR(last - first, m_pValue->GetTextExtent("-20.00 dB").x, 3);
}

// A new text repaints the value alone: neither it nor its label moves or changes size, and the same
// text again paints nothing. Each text shows on the screen (an empty one as no ink at all).
TEST_F(ValueTextTest, ANewTextShowsWithoutALayoutAndTheSameTextNotAtAll)
{
    const wxRect value = m_pValue->GetRect();
    const wxRect label = m_pLabel->GetRect();
    const wxSize window = m_pDialog->GetSize();
    for (const wxString text : {"-19.87 dB", "-119.87 dB", "1.2 dB", "", "-20.01 dB"})
    {
        m_pValue->SetLabel(text);
        Settle();
        EXPECT_EQ(m_pValue->GetLabel(), text);
        const auto [left, right] = InkColumns();
        if (text.empty())
            EXPECT_EQ(left, -1) << "the former text stays";
        else
            EXPECT_NEAR(right - left, m_pValue->GetTextExtent(text).x, 3) << text;
        EXPECT_EQ(m_pValue->GetRect(), value) << text;
        EXPECT_EQ(m_pLabel->GetRect(), label) << text;
        EXPECT_EQ(m_pDialog->GetSize(), window) << text;
    }
    const auto [first, last] = InkColumns();
    EXPECT_NEAR(last - first, m_pValue->GetTextExtent("-20.01 dB").x, 3);
    // Texts of one shape with other digits, and another shape: each at the right edge, as wide as
    // it is in the font.
    for (const char* text : {"-11.11 dB", "-88.88 dB", "-47.19 dB", "1111.1 Hz", "-20.01 dB"})
    {
        m_pValue->SetLabel(text);
        Settle();
        const auto [left, right] = InkColumns();
        EXPECT_GE(right, m_pValue->GetSize().x - 3) << text;
        EXPECT_NEAR(right - left, m_pValue->GetTextExtent(text).x, 3) << text;
    }

    const int before = m_nPaints;
    for (int i = 0; i < 5; ++i)
    {
        m_pValue->SetLabel("-20.01 dB");
        Settle();
    }
    EXPECT_EQ(m_nPaints, before);
}

// A value wavering between texts shows each as itself, also when it comes back to one shown a few
// texts before or to one shown long ago: more texts than the control keeps laid out, in turns.
TEST_F(ValueTextTest, TextsThatComeBackShowAsThemselves)
{
    const std::vector<wxString> texts = {"1",         "-1.5 dB",  "-100.25 dB", "22 Hz",  "-3 dB",
                                         "1234.5 Hz", "0.5",      "-60.0 dB",   "8.25 V", "-99.99 dB",
                                         "7",         "-0.25 dB", "-110.5 dB",  "440 Hz", "-12 dB",
                                         "9999.9 Hz", "0.125",    "-45.5 dB",   "12.5 V", "-88.8 dB"};
    std::vector<std::size_t> order;
    for (std::size_t k = 0; k < texts.size(); ++k)
        order.push_back(k);
    for (std::size_t k = texts.size(); k-- > 0;)
        order.push_back(k);
    for (std::size_t k : {0, 2, 0, 19, 2, 1, 19, 5})
        order.push_back(k);
    for (std::size_t k : order)
    {
        m_pValue->SetLabel(texts[k]);
        Settle();
        const auto [left, right] = InkColumns();
        ASSERT_GE(left, 0) << texts[k];
        EXPECT_GE(right, m_pValue->GetSize().x - 3) << texts[k];
        EXPECT_NEAR(right - left, m_pValue->GetTextExtent(texts[k]).x, 3) << texts[k];
    }
}

// The pixels that differ between two pictures of one size by more than a little in any colour.
int DifferingPixels(const wxImage& one, const wxImage& other)
{
    int differing = 0;
    for (int y = 0; y < one.GetHeight(); ++y)
        for (int x = 0; x < one.GetWidth(); ++x)
            if (std::abs(one.GetRed(x, y) - other.GetRed(x, y)) > 8 ||
                std::abs(one.GetGreen(x, y) - other.GetGreen(x, y)) > 8 ||
                std::abs(one.GetBlue(x, y) - other.GetBlue(x, y)) > 8)
                ++differing;
    return differing;
}

// A new text shows at once, without a paint of the toolkit, and looks as the toolkit's paint of it,
// pixel for pixel, over what lies under the value: here a group box's frame that runs through it.
TEST_F(ValueTextTest, ShownAtOnceATextLooksAsThePaintOfItOverWhatLiesUnder)
{
    m_pDialog->SetClientSize(320, 140);
    new wxStaticBox(m_pDialog, wxID_ANY, "", wxPoint(10, 70), wxSize(300, 60));
    auto* value = new CValueText(m_pDialog, wxID_ANY, wxALIGN_RIGHT);
    value->SetSize(wxRect(20, 60, 200, 20));
    int paints = 0;
    value->Bind(wxEVT_PAINT,
                [&paints](wxPaintEvent& event)
                {
                    ++paints;
                    event.Skip();
                });
    Settle();
    // The frame's line: a row of pixels unlike the background, across the value.
    const wxImage under = platform::ui::CaptureScreen(value->GetScreenRect());
    ASSERT_TRUE(under.IsOk());
    wxImage plain(under.GetWidth(), under.GetHeight());
    plain.SetRGB(wxRect(plain.GetSize()), under.GetRed(0, 0), under.GetGreen(0, 0), under.GetBlue(0, 0));
    ASSERT_GT(DifferingPixels(under, plain), 150) << "the box's frame does not cross the value";
    for (const wxString text : {"-23.01 dB", "-23.0dB/70.75mV", "", "3.140%=-30.06dB", "-23.01 dB"})
    {
        const int before = paints;
        value->SetLabel(text);
        Settle();
        const wxImage shown = platform::ui::CaptureScreen(value->GetScreenRect());
        EXPECT_EQ(paints, before) << text;
        value->Refresh();
        Settle();
        ASSERT_GT(paints, before) << text;
        const wxImage painted = platform::ui::CaptureScreen(value->GetScreenRect());
        ASSERT_TRUE(shown.IsOk() && painted.IsOk());
        EXPECT_EQ(DifferingPixels(shown, painted), 0) << text;
    }
}

// A text shown at once draws nothing over a window that lies over the value; once that window is
// gone, the value shows its last text whole.
TEST_F(ValueTextTest, ShownAtOnceATextLeavesAWindowOverTheValueWhole)
{
    const wxRect value = m_pValue->GetScreenRect();
    const wxRect over(value.x + value.width / 2, value.y - 10, value.width, value.height + 20);
    auto* cover = new wxFrame(nullptr, wxID_ANY, "cover", over.GetPosition(), over.GetSize(),
                              wxBORDER_NONE | wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP);
    cover->SetBackgroundColour(wxColour(255, 0, 0));
    cover->Show();
    Settle();
    const wxRect covered = over.Intersect(value);
    for (const char* text : {"-88.88 dB", "-11.11 dB", "-123.4 dB"})
    {
        m_pValue->SetLabel(text);
        Settle();
        const wxImage picture = platform::ui::CaptureScreen(covered);
        ASSERT_TRUE(picture.IsOk());
        int notRed = 0;
        for (int y = 0; y < picture.GetHeight(); ++y)
            for (int x = 0; x < picture.GetWidth(); ++x)
                notRed +=
                    picture.GetRed(x, y) < 240 || picture.GetGreen(x, y) > 16 || picture.GetBlue(x, y) > 16;
        EXPECT_EQ(notRed, 0) << text;
    }
    cover->Destroy();
    Settle();
    const auto [left, right] = InkColumns();
    EXPECT_GE(right, m_pValue->GetSize().x - 3);
    EXPECT_NEAR(right - left, m_pValue->GetTextExtent("-123.4 dB").x, 3);
}

// A new font measures the texts anew: a text seen before in the old font stands at the right edge
// at its width in the new one.
TEST_F(ValueTextTest, ANewFontMeasuresTheTextsAnew)
{
    const wxString text = "-20.00 dB";
    const int before = InkColumns().second - InkColumns().first;
    wxFont larger = m_pValue->GetFont();
    larger.SetPointSize(larger.GetPointSize() * 3 / 2);
    m_pValue->SetFont(larger);
    m_pDialog->Layout();
    m_pValue->Refresh();
    Settle();
    const auto [first, last] = InkColumns();
    ASSERT_GE(first, 0);
    EXPECT_GT(last - first, before + 10);
    // A width kept from the former font would push the text past the right edge, which cuts it.
    EXPECT_NEAR(last - first, m_pValue->GetTextExtent(text).x, 6);
    EXPECT_GE(last, m_pValue->GetSize().x - 3);
}

// In a box of a dialog's fixed layout, taller than a line, a value placed at the top shows its text
// where a toolkit label in a box of that size shows the same text: a window that turns its changing
// labels into values looks as it did.
TEST_F(ValueTextTest, AtTheTopOfATallBoxItsTextStandsWhereALabelsDoes)
{
    m_pDialog->SetClientSize(320, 120);
    const wxSize box(120, 40);
    auto* label = new wxStaticText(m_pDialog, wxID_ANY, "-23.0dB", wxPoint(10, 40), box, wxST_NO_AUTORESIZE);
    auto* value = new CValueText(m_pDialog, wxID_ANY, wxALIGN_LEFT, CValueText::Height::kTop);
    value->SetSize(wxRect(wxPoint(170, 40), box));
    for (wxWindow* text : {static_cast<wxWindow*>(label), static_cast<wxWindow*>(value)})
    {
        wxFont bold = text->GetFont();
        bold.SetWeight(wxFONTWEIGHT_BOLD);
        text->SetFont(bold);
    }
    value->SetLabel("-23.0dB");
    Settle();
    const wxRect labelInk = InkOf(*label);
    const wxRect valueInk = InkOf(*value);
    ASSERT_FALSE(labelInk.IsEmpty());
    ASSERT_FALSE(valueInk.IsEmpty()) << "no text drawn";
    EXPECT_LT(valueInk.GetBottom(), box.y / 2) << "the text stands in the box's upper half";
    EXPECT_EQ(valueInk.GetTop(), labelInk.GetTop());
    EXPECT_EQ(valueInk.GetBottom(), labelInk.GetBottom());
    EXPECT_EQ(valueInk.GetLeft(), labelInk.GetLeft());
    EXPECT_EQ(valueInk.GetWidth(), labelInk.GetWidth());
}

// A text wider than the room the value has makes the window lay its row out again, as it would for
// a label: the value grows until the text fits.
TEST_F(ValueTextTest, ATextWiderThanTheValueGetsANewLayout)
{
    const wxString wide = "-123.45 dB at 12345.6 Hz";
    ASSERT_GT(m_pValue->GetTextExtent(wide).x, m_pValue->GetSize().x);
    m_pValue->SetLabel(wide);
    Settle();
    EXPECT_GE(m_pValue->GetSize().x, m_pValue->GetTextExtent(wide).x);
    EXPECT_LT(m_pLabel->GetSize().x, m_pValue->GetSize().x);
}

}  // namespace
