// Proves what the audio thread never does: allocate, or take a lock, inside processBlock.
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <dlfcn.h>
#include <pthread.h>

namespace
{
    // Per thread, so allocations and locks made meanwhile by other threads are not counted.
    thread_local bool insideProcessBlock = false;
    std::atomic<int> allocations { 0 };
    std::atomic<int> lockCalls { 0 };
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator sees every malloc, calloc, realloc and operator new.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, size_t),
                                                          void (*) (const volatile void*));
namespace
{
    void onMalloc (const volatile void*, size_t)
    {
        // The hook runs inside the allocator, so it does nothing but count and must not allocate
        // itself.
        if (insideProcessBlock)
            ++allocations;
    }
    void onFree (const volatile void*) {}
    // Installed during static initialisation, before any test runs. Zero means the hook was
    // refused.
    const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onMalloc, onFree);
}
#else
// These are glibc's own entry points. The replacements below forward to them, since calling malloc
// by name would recurse.
extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void* malloc (size_t n)
{
    if (insideProcessBlock) ++allocations;
    return __libc_malloc (n);
}
extern "C" void* calloc (size_t n, size_t size)
{
    if (insideProcessBlock) ++allocations;
    return __libc_calloc (n, size);
}
extern "C" void* realloc (void* p, size_t n)
{
    if (insideProcessBlock) ++allocations;
    return __libc_realloc (p, n);
}
namespace { const int hooksInstalled = 1; }
#endif

// A blocking lock inside the audio callback can stall it for as long as another thread holds it.
extern "C" int pthread_mutex_lock (pthread_mutex_t* m)
{
    using Fn = int (*) (pthread_mutex_t*);
    static Fn real = nullptr;
    // RTLD_NEXT finds the definition after this one, the real function. Only pthread_mutex_lock is
    // replaced, so a try-lock, which cannot wait, is not counted.
    if (real == nullptr)
        real = (Fn) dlsym (RTLD_NEXT, "pthread_mutex_lock");
    if (insideProcessBlock)
        ++lockCalls;
    return real (m);
}

namespace
{
    // Counts for the length of a scope, also when that scope is left by an exception. Scopes must
    // not nest, because the inner one would switch counting off early.
    struct Counted
    {
        Counted() { insideProcessBlock = true; }
        ~Counted() { insideProcessBlock = false; }
    };

    class AudioThreadTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Without a working hook the count would stay at zero and the tests would pass without
            // proving anything.
            ASSERT_NE (hooksInstalled, 0);
            allocations = 0;
            lockCalls = 0;
        }

        void process (LN27AudioProcessor& p, juce::AudioBuffer<float>& buffer, int numSamples)
        {
            // A view onto the first numSamples of the caller's memory. It is built and filled
            // before counting starts, so only processBlock itself is measured.
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numSamples);
            for (int ch = 0; ch < view.getNumChannels(); ++ch)
                for (int i = 0; i < numSamples; ++i, ++phase)
                    view.setSample (ch, i, signal (phase, ch));
            juce::MidiBuffer midi;
            {
                // The inner scope ends before the checks below, whose own allocations must not
                // count.
                Counted counted;
                p.processBlock (view, midi);
            }
            // Even with NaN in the input, every output sample has to be finite. A failure here
            // ends only this helper, not the calling test.
            for (int ch = 0; ch < view.getNumChannels(); ++ch)
                for (int i = 0; i < numSamples; ++i)
                    ASSERT_TRUE (std::isfinite (view.getSample (ch, i)));
        }

        // Bursts of loud noise between quiet passages, now and then a non-finite sample.
        float signal (long long n, int channel)
        {
            // At n = 30000 the section is 30000 / 12000 = 2, which gives level 0.2. phase runs on
            // through each channel in turn, so a stereo block of 512 advances it by 1024.
            const auto section = (n / 12000) % 4;
            const float level = section == 0 ? 0.8f : section == 1 ? 0.01f : section == 2 ? 0.2f : 0.0005f;
            // Noise and sine add up to at most 1.3 times the level, so the loud section can reach
            // 1.04, just over full scale.
            float x = level * (random.nextFloat() * 2.0f - 1.0f) + 0.3f * level * std::sin (0.03f * (float) n + (float) channel);
            if (random.nextInt (20000) == 0)
                x = std::numeric_limits<float>::quiet_NaN();
            return x;
        }

        void moveEveryParameter (LN27AudioProcessor& p)
        {
            // Each parameter moves with a chance of one in three. Bypass must also pass the one in
            // eight, so it moves in about one call out of 24 and most blocks are really processed.
            for (auto* param : p.getParameters())
                if (param != p.getBypassParameter() || random.nextInt (8) == 0)
                    if (random.nextInt (3) == 0)
                        param->setValueNotifyingHost (random.nextFloat());
        }

        // The fixed seed repeats the same sequence in each run, so a failing round can be
        // reproduced.
        juce::Random random { 2718 };
        long long phase = 0;
    };
}

TEST_F (AudioThreadTest, NothingAllocatesOrLocksInsideProcessBlock)
{
    LN27AudioProcessor p;
    p.prepareToPlay (48000.0, 4096);
    juce::AudioBuffer<float> buffer (2, 8192);

    for (int round = 0; round < 400; ++round)
    {
        // Values 7 to 9 change nothing, so some blocks run undisturbed. The indices below start at
        // -1 to cover a value under the first entry.
        const int action = random.nextInt (10);
        if (action == 0) moveEveryParameter (p);
        if (action == 1) p.setCurrentProgram (random.nextInt (11) - 1);
        if (action == 2) p.applyUpPreset (random.nextInt (10) - 1);
        if (action == 3) p.setMode (random.nextInt (2));
        if (action == 4) p.learnRequest = true;
        if (action == 5)
            p.parameters.getParameter ("mode")->setValueNotifyingHost (random.nextBool() ? 1.0f : 0.0f);
        if (round % 50 == 0)
        {
            float t = 0, f = 0;
            p.suggestUpSettings (t, f);
            // Lets work posted to the message thread run between blocks, outside the counted
            // scope.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }

        // The upper bound is exclusive: one round in ten takes 0 to 8192 samples, up to twice the
        // prepared 4096, and the others take 1 to 699.
        const int n = random.nextInt (10) == 0 ? random.nextInt ({ 0, 8193 }) : random.nextInt ({ 1, 700 });
        process (p, buffer, n);
        // Checked after each block without resetting, so the first offending round is the one
        // named.
        ASSERT_EQ (allocations.load(), 0) << "round " << round << ", " << n << " samples";
        ASSERT_EQ (lockCalls.load(), 0) << "round " << round << ", " << n << " samples";
    }

    // A whole learn pass in Bottom Up.
    p.setMode (1);
    p.learnRequest = true;
    // 336000 / 512 gives 656 whole blocks, just under seven seconds at 48 kHz.
    for (int i = 0; i < 48000 * 7 / 512; ++i)
        process (p, buffer, 512);
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (lockCalls.load(), 0);
}

TEST_F (AudioThreadTest, MonoAndTinyBlocksInBothModes)
{
    LN27AudioProcessor p;
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (p.setBusesLayout (mono));
    p.prepareToPlay (44100.0, 64);
    juce::AudioBuffer<float> buffer (1, 256);
    // Going back to 0 covers the switch in both directions.
    for (int mode : { 0, 1, 0 })
    {
        p.parameters.getParameter ("mode")->setValueNotifyingHost ((float) mode);
        // Block lengths cycle through 1, 2 and 3 samples.
        for (int i = 0; i < 300; ++i)
            process (p, buffer, 1 + i % 3);
    }
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (lockCalls.load(), 0);
}

// Guards the other tests: if the replacements were not linked in, their zero counts would mean
// nothing.
TEST_F (AudioThreadTest, TheCountersNoticeAnAllocation)
{
    {
        Counted counted;
        auto* v = new std::vector<float> (100);
        delete v;
        std::mutex m;
        m.lock();
        m.unlock();
    }
    // Checked after the scope has closed, so allocations by the test framework cannot satisfy it.
    EXPECT_GT (allocations.load(), 0);
    EXPECT_GT (lockCalls.load(), 0);
}
