// Whether a window shows the whole text of each of its labelled controls (labels, buttons, check
// and radio boxes): a text cut by a control narrower than it, reaching outside the window or lying
// under another control is what a longer translation most often does to a fixed layout.
#pragma once

#include <string>
#include <vector>

class wxWindow;

namespace testsupport
{

// One line per shown labelled control of the window (its children at any depth) whose text is cut:
// the text, and why ("narrower than its text", "reaches outside the window", "lies over ...").
std::vector<std::string> CutLabels(wxWindow& window);

}  // namespace testsupport
