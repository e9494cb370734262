// A fixture for the layer check: the engine reaching up into the editor.
#pragma once

#include "editor/PluginEditor.h"
