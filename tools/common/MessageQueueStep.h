#pragma once

// JUCE's own message-queue step (defined in juce_events, Linux and Windows), not in its headers.
// Tools and tests that run no message loop of their own deliver posted messages with it.

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD || JUCE_WINDOWS
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce
#endif

namespace MessageQueueStep
{
// Delivers the messages already posted, at most maxMessages of them in case something keeps
// posting; nothing where JUCE has no such step.
inline void deliverPending (int maxMessages)
{
#if JUCE_LINUX || JUCE_BSD || JUCE_WINDOWS
    for (int i = 0; i < maxMessages && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
#else
    juce::ignoreUnused (maxMessages);
#endif
}
} // namespace MessageQueueStep
