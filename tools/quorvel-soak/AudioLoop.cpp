/*
 * Drives the processor on a thread of its own, one block at a time, until stop() is called, the
 * block limit is reached or a check fails. Each turn takes a block from the host scenario,
 * processes it under the thread watch and passes the counts and the samples to the block checks.
 * Progress is published through atomics while the thread runs; the violation is a plain member,
 * which is why it is read only after join().
 */
#include "AudioLoop.h"

#include "BlockChecks.h"

#include "plugin/PluginProcessor.h"

#include <cstdlib>
#include <mutex>

namespace
{
// The block from which a planted fault shows.
constexpr std::int64_t faultBlock = 20;

std::atomic<void*> plantedAllocation { nullptr };
std::mutex plantedMutex;
} // namespace

AudioLoop::AudioLoop (QuorvelAudioProcessor& p, std::uint32_t seed, std::optional<std::int64_t> blocks, SoakOptions::Fault f)
    : processor (p), host (p, seed), blockLimit (blocks), fault (f)
{
}

AudioLoop::~AudioLoop()
{
    // Without the request, join() would wait forever on a loop that has no block limit.
    stop();
    join();
}

void AudioLoop::start()
{
    thread = std::thread ([this] { run(); });
}

void AudioLoop::stop() { stopRequested.store (true); }

void AudioLoop::join()
{
    if (thread.joinable())
        thread.join();
}

void AudioLoop::plantFault (juce::AudioBuffer<float>& block, bool afterProcessing)
{
    using SoakOptions::Fault;
    // A short run still shows its fault: with a limit of 5 it is due once 4 blocks are done, so in
    // the last one.
    const auto due = ! faultPlanted
                  && (blocksDone.load() >= faultBlock || (blockLimit && blocksDone.load() + 1 >= *blockLimit));
    if (! due)
        return;

    if (! afterProcessing && fault == Fault::allocation)
    {
        // Passing the pointer through an atomic keeps the compiler from removing the unused new
        // and delete pair.
        plantedAllocation.store (::operator new (16));
        ::operator delete (plantedAllocation.exchange (nullptr));
        plantedAllocation.store (std::malloc (16)); // counted unless a sanitizer owns malloc
        std::free (plantedAllocation.exchange (nullptr));
        faultPlanted = true;
    }
    else if (! afterProcessing && fault == Fault::lock)
    {
        plantedMutex.lock();
        plantedMutex.unlock();
        faultPlanted = true;
    }
    else if (afterProcessing && fault == Fault::nonfinite && block.getNumSamples() > 0)
    {
        block.setSample (0, block.getNumSamples() / 2, std::numeric_limits<float>::quiet_NaN());
        faultPlanted = true;
    }
}

void AudioLoop::run()
{
    juce::MidiBuffer midi;

    while (! stopRequested.load() && ! (blockLimit && blocksDone.load() >= *blockLimit))
    {
        auto& block = host.nextBlock();
        prepares.store (host.prepares);

        AudioThreadWatch::enter();
        plantFault (block, false);
        processor.processBlock (block, midi);
        const auto counts = AudioThreadWatch::leave();
        // The NaN goes in after processing, so that the processor cannot overwrite it before
        // checkOutput reads it.
        plantFault (block, true);

        auto magnitude = maxMagnitude.load();
        auto finding = BlockChecks::checkWatch (counts);
        if (! finding)
            finding = BlockChecks::checkOutput (block, host.numOutputChannels(), magnitude);
        maxMagnitude.store (magnitude);

        if (finding)
        {
            violation = Violation { finding->check, finding->detail, host.describe(), counts };
            break;
        }

        // A block that fails a check is not counted.
        blocksDone.fetch_add (1);
        audioSeconds.store (host.audioSeconds);
    }

    done.store (true);
}
