// A fixture for the layer check: the engine using a JUCE module beyond juce_core.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
