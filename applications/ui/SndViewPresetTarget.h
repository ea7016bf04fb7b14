// The measurement window as the target of a preset wizard (on the window's thread).
#pragma once

#include "applications/PresetWizards.h"

class CSndView;

// Runs the preset of `command` on the window. False when it is no preset or did not start.
bool RunViewPreset(CSndView& view, int command);
