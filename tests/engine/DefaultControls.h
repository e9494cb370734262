#pragma once

#include "engine/BlockPipeline.h"

// The parameter layout's defaults as the engine sees them. The engine tests cannot reach the
// layout (they link juce_core alone), so the values are pinned here and a processor test holds
// them to the layout.
inline BlockParameters defaultControls()
{
    BlockParameters p;
    p.sizeMs = 280.0f;
    p.density = 60.0f;
    p.spray = 0.5f;
    p.regen = 0.58f;
    p.blend = 0.38f;
    p.levelDb = 0.0f;
    p.damp = -0.42f;
    p.drive = 0.1f;
    p.fall = 0.0f;
    p.reverse = 0.06f;
    p.contention = ContentionMode::limit;
    p.blendFeedback = false;
    p.freeze = false;
    p.grainSync = false;
    p.syncBeats = 0.25; // "1/16"
    p.pitchSpread = 0.0f;
    p.scaleNotes = 0;
    return p;
}
