// A host's worst day, bounded in time: many instances, odd rates and block sizes, hostile input,
// automation from two threads and damaged project data. Output must stay finite, the upward path
// clipped, and every setting must survive a save and reload.
#include <gtest/gtest.h>
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <thread>

namespace
{
    // A missing bundle or a failed load just gives null, with no failure recorded; the fixture's
    // SetUp uses that to skip the tests where no plug-in was built.
    std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double rate, int block)
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, LN27_VST3_BUNDLE);
        if (types.isEmpty())
            return nullptr;
        juce::String error;
        return format.createInstanceFromDescription (*types[0], rate, block, error);
    }

    void pump (int ms = 20) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    juce::AudioProcessorParameter* byName (juce::AudioPluginInstance& p, const juce::String& name)
    {
        for (auto* param : p.getParameters())
            if (param->getName (100) == name)
                return param;
        return nullptr;
    }

    // Wraps component data the way JUCE's VST3 host stores a plug-in's state.
    juce::MemoryBlock hostStateWithComponentData (const juce::MemoryBlock& componentData)
    {
        juce::XmlElement state ("VST3PluginState");
        // JUCE's base64 text starts with the byte count and a dot, so it has to be read back with
        // fromBase64Encoding and not a standard decoder.
        state.createNewChildElement ("IComponent")->addTextElement (componentData.toBase64Encoding());
        juce::MemoryBlock out;
        juce::AudioProcessor::copyXmlToBinary (state, out);
        return out;
    }

    juce::MemoryBlock componentDataOf (const juce::MemoryBlock& hostState)
    {
        juce::MemoryBlock data;
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
            if (auto* c = xml->getChildByName ("IComponent"))
                data.fromBase64Encoding (c->getAllSubText());
        return data;
    }

    /** A host's stream over a block of bytes that tells its size, as most hosts' streams do. It
        lives on the caller's stack: the counts only keep the interface honest. */
    class SizedStream : public Steinberg::IBStream, public Steinberg::ISizeableStream
    {
    public:
        explicit SizedStream (const juce::MemoryBlock& b) : block (b) {}

        // The two bases sit at different addresses within the object, so each interface needs its
        // own cast; a plain cast to void* would be wrong for at least one of them. FUnknown is
        // reached through both, and IBStream is picked for it each time, as COM-style identity
        // asks for one pointer.
        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
        {
            using Steinberg::FUnknownPrivate::iidEqual;
            if (iidEqual (iid, Steinberg::FUnknown_iid) || iidEqual (iid, Steinberg::IBStream_iid))
                *obj = static_cast<Steinberg::IBStream*> (this);
            else if (iidEqual (iid, Steinberg::ISizeableStream_iid))
                *obj = static_cast<Steinberg::ISizeableStream*> (this);
            else
                return (*obj = nullptr), Steinberg::kNoInterface;
            addRef();
            return Steinberg::kResultOk;
        }
        Steinberg::uint32 PLUGIN_API addRef() override  { return (Steinberg::uint32) ++refs; }
        Steinberg::uint32 PLUGIN_API release() override { return (Steinberg::uint32) --refs; }

        Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override
        {
            // Reads as much as is left: at position 90 of 100 bytes, a request for 64 copies 10
            // and reports 10. At the end it reports 0 and still returns kResultOk, so the count is
            // what tells the caller to stop.
            const auto n = (Steinberg::int32) juce::jlimit ((Steinberg::int64) 0, (Steinberg::int64) block.getSize() - position, (Steinberg::int64) numBytes);
            std::memcpy (buffer, static_cast<const char*> (block.getData()) + position, (size_t) n);
            position += n;
            if (numBytesRead != nullptr)
                *numBytesRead = n;
            return Steinberg::kResultOk;
        }
        Steinberg::tresult PLUGIN_API write (void*, Steinberg::int32, Steinberg::int32*) override { return Steinberg::kNotImplemented; }
        Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override
        {
            const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : (Steinberg::int64) block.getSize();
            position = juce::jlimit ((Steinberg::int64) 0, (Steinberg::int64) block.getSize(), base + pos);
            if (result != nullptr)
                *result = position;
            return Steinberg::kResultOk;
        }
        Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override
        {
            if (pos != nullptr)
                *pos = position;
            return Steinberg::kResultOk;
        }
        Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override
        {
            size = (Steinberg::int64) block.getSize();
            return Steinberg::kResultOk;
        }
        Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64) override { return Steinberg::kNotImplemented; }

    private:
        const juce::MemoryBlock& block;
        // Stays between 0 and the block's size, as read and seek both limit it; read relies on
        // that for its pointer and its remaining count.
        Steinberg::int64 position = 0;
        int refs = 1;
    };

    // Adds up over several runBlocks calls when the same object is passed again. The peak leaves
    // out samples that aren't finite, so it says something only together with allFinite.
    struct Stats
    {
        bool allFinite = true;
        float maxMagnitude = 0.0f;
        long long samples = 0;
    };

    class Validation : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (loadPlugin (48000.0, 512) == nullptr)
                GTEST_SKIP() << "no plug-in at " << LN27_VST3_BUNDLE;
        }

        void fill (juce::AudioBuffer<float>& b, int n)
        {
            // About one block in six is a burst, and in it about one sample in fifty is replaced;
            // a stereo burst of 500 samples gets some 20 bad ones. The rest is noise within 0.2
            // plus a sine of 0.3, so it never goes beyond 0.5.
            const bool burst = random.nextInt (6) == 0;
            for (int ch = 0; ch < b.getNumChannels(); ++ch)
                for (int i = 0; i < n; ++i)
                {
                    float x = 0.4f * (random.nextFloat() - 0.5f) + 0.3f * std::sin (0.02f * (float) (counter + i));
                    if (burst && random.nextInt (50) == 0)
                    {
                        const float nasty[] = { std::numeric_limits<float>::quiet_NaN(),
                                                std::numeric_limits<float>::infinity(),
                                                -std::numeric_limits<float>::infinity(),
                                                1.0e30f, -3.0e9f, 1.0e5f, std::numeric_limits<float>::denorm_min() };
                        x = nasty[random.nextInt (7)];
                    }
                    b.setSample (ch, i, x);
                }
            counter += n;
        }

        void runBlocks (juce::AudioPluginInstance& p, int channels, int blocks, int maxBlock, Stats& stats,
                        bool automate = true)
        {
            juce::AudioBuffer<float> buffer (channels, 8192);
            juce::MidiBuffer midi;
            for (int b = 0; b < blocks; ++b)
            {
                // One block in twelve is empty, which hosts do send to flush parameters; the
                // others hold 1 to maxBlock samples. maxBlock must stay within the 8192 samples of
                // the buffer and the size the plug-in was prepared for.
                const int n = random.nextInt (12) == 0 ? 0 : 1 + random.nextInt (maxBlock);
                juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, n);
                fill (view, n);
                if (automate && random.nextInt (4) == 0)
                    automateSomething (p);
                p.processBlock (view, midi);
                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < n; ++i)
                    {
                        const auto x = view.getSample (ch, i);
                        if (! std::isfinite (x))
                            stats.allFinite = false;
                        else
                            stats.maxMagnitude = std::max (stats.maxMagnitude, std::abs (x));
                    }
                stats.samples += n;
            }
        }

        void automateSomething (juce::AudioPluginInstance& p)
        {
            auto& params = p.getParameters();
            auto* param = params[random.nextInt (params.size())];
            // Mode is left to the tests, since a random change would break a check that holds for
            // one mode only, such as the peak limit of the upward path.
            if (param->getName (100) != "Mode")
                param->setValueNotifyingHost (random.nextFloat());
        }

        /** A loaded plug-in with a few settings away from their defaults, run for a moment. */
        std::unique_ptr<juce::AudioPluginInstance> pluginWithSettings()
        {
            auto p = loadPlugin (48000.0, 512);
            if (p == nullptr)
                return p;
            p->prepareToPlay (48000.0, 512);
            byName (*p, "Threshold")->setValueNotifyingHost (0.2f);
            byName (*p, "Up Floor")->setValueNotifyingHost (0.8f);
            byName (*p, "Ratio")->setValueNotifyingHost (0.75f);
            Stats stats;
            // These blocks run with automation on, so a setting may move again. Tests therefore
            // take the settings they compare with from the returned instance, not from the values
            // above.
            runBlocks (*p, 2, 2, 256, stats);
            pump();
            return p;
        }

        // The plug-in's own record of its settings, out of the state the host stores.
        static std::map<juce::String, juce::String> pluginSettings (juce::AudioPluginInstance& p)
        {
            juce::MemoryBlock state;
            p.getStateInformation (state);
            const auto data = componentDataOf (state);
            std::map<juce::String, juce::String> settings;
            if (auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize()))
            {
                // Attributes of the root and PARAM children go into one map of texts, so two maps
                // are equal only if every value was written identically. State that can't be read
                // gives an empty map.
                for (int i = 0; i < xml->getNumAttributes(); ++i)
                    settings[xml->getAttributeName (i)] = xml->getAttributeValue (i);
                for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
                    settings[param->getStringAttribute ("id")] = param->getStringAttribute ("value");
            }
            return settings;
        }

        void expectRoundTrip (juce::AudioPluginInstance& p, const char* phase)
        {
            pump();
            juce::MemoryBlock state;
            p.getStateInformation (state);
            const auto before = pluginSettings (p);
            // Also rules out a pass on two empty maps. ASSERT in a helper leaves only the helper;
            // the test that called it goes on, marked as failed.
            ASSERT_EQ (before.size(), 27u) << phase; // five attributes and 22 parameters

            auto copy = loadPlugin (48000.0, 512);
            ASSERT_NE (copy, nullptr);
            copy->setStateInformation (state.getData(), (int) state.getSize());
            pump();
            EXPECT_EQ (pluginSettings (*copy), before) << phase;
        }

        // A fixed seed, and googletest makes a new fixture for each test, so a test gets the same
        // draws whether it runs alone or with others. Adding a draw anywhere shifts all that
        // follow.
        juce::Random random { 4242 };
        long long counter = 0;
    };
}

TEST_F (Validation, FiftyCreateDestroyCycles)
{
    for (int i = 0; i < 50; ++i)
    {
        auto p = loadPlugin (i % 2 ? 44100.0 : 48000.0, 256);
        ASSERT_NE (p, nullptr) << "cycle " << i;
        // Ten of the fifty instances run audio; the other forty are destroyed without ever having
        // been prepared.
        if (i % 5 == 0)
        {
            p->prepareToPlay (48000.0, 256);
            Stats stats;
            runBlocks (*p, 2, 3, 256, stats);
            EXPECT_TRUE (stats.allFinite);
            p->releaseResources();
        }
    }
}

TEST_F (Validation, EveryRateBothModesRandomBlocksAndHostileInput)
{
    auto p = loadPlugin (48000.0, 8192);
    ASSERT_NE (p, nullptr);
    auto* mode = byName (*p, "Mode");
    ASSERT_NE (mode, nullptr);

    for (double rate : { 8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0 })
    {
        // The same instance goes through all rates, so anything wrongly kept from the last one can
        // show. The first release comes before any prepare, which the plug-in must bear too.
        p->releaseResources();
        p->prepareToPlay (rate, 8192);
        for (float m : { 0.0f, 1.0f })
        {
            mode->setValueNotifyingHost (m);
            Stats stats;
            runBlocks (*p, 2, 24, rate > 100000.0 ? 8192 : 4096, stats);
            pump (5);
            EXPECT_TRUE (stats.allFinite) << rate << " Hz, mode " << m;
            if (m > 0.5f)
            {
                // 64 is about 36 dB above full scale. The input holds samples up to 1e30, so only
                // the plug-in's own clipping can keep to this.
                EXPECT_LE (stats.maxMagnitude, 64.0f) << rate << " Hz";
            }
        }
        expectRoundTrip (*p, "a rate change");
    }
}

TEST_F (Validation, AutomationFromAnotherThreadDuringBlocks)
{
    auto p = loadPlugin (48000.0, 1024);
    ASSERT_NE (p, nullptr);
    p->prepareToPlay (48000.0, 1024);

    std::atomic<bool> stop { false };
    std::thread automation ([&]
    {
        // A generator of its own, as the fixture's is in use by runBlocks on the other thread and
        // Random isn't made for sharing.
        juce::Random r (99);
        auto& params = p->getParameters();
        for (int i = 0; i < 20000 && ! stop.load(); ++i)
        {
            // Here Mode is drawn as well. runBlocks automates too, so values change from both
            // threads.
            params[r.nextInt (params.size())]->setValue (r.nextFloat());
            if (i % 64 == 0)
                std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    Stats stats;
    for (int round = 0; round < 6; ++round)
    {
        runBlocks (*p, 2, 40, 1024, stats);
        pump (2);
    }
    // The thread has to be finished before the round trip, which compares settings read at
    // different moments, and before the instance it uses is destroyed.
    stop = true;
    automation.join();
    EXPECT_TRUE (stats.allFinite);
    expectRoundTrip (*p, "automation");
}

TEST_F (Validation, MonoLayout)
{
    auto p = loadPlugin (44100.0, 512);
    ASSERT_NE (p, nullptr);
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (p->setBusesLayout (mono));
    p->prepareToPlay (44100.0, 512);
    for (float m : { 0.0f, 1.0f, 0.0f })
    {
        byName (*p, "Mode")->setValueNotifyingHost (m);
        Stats stats;
        runBlocks (*p, 1, 30, 512, stats);
        pump (5);
        EXPECT_TRUE (stats.allFinite);
    }
    expectRoundTrip (*p, "mono");
}

TEST_F (Validation, DamagedStatesChangeNothing)
{
    auto p = pluginWithSettings();
    ASSERT_NE (p, nullptr);

    juce::MemoryBlock good;
    p->getStateInformation (good);
    const auto component = componentDataOf (good);
    // The cuts below subtract up to 40 from this unsigned size, which would wrap round on a
    // smaller one.
    ASSERT_GT (component.getSize(), 40u);
    const auto settings = pluginSettings (*p);

    std::vector<juce::MemoryBlock> damaged;
    for (int i = 0; i < 40; ++i) // random bytes, with and without the binary XML magic
    {
        juce::MemoryBlock junk ((size_t) random.nextInt ({ 1, 600 }));
        for (size_t k = 0; k < junk.getSize(); ++k)
            junk[k] = (char) random.nextInt (256);
        if (i % 2 == 0 && junk.getSize() > 8)
            junk.copyFrom ("VC2!", 0, 4);
        damaged.push_back (junk);
    }
    // 0 is an empty blob, 4 the bare magic and 8 a header with no text; the last three fall close
    // to or inside the trailer. A cut that leaves the XML whole is fine too, as it holds the
    // settings already in force.
    for (size_t cut : { (size_t) 0, (size_t) 4, (size_t) 8, (size_t) 20, component.getSize() / 2,
                        component.getSize() - 40, component.getSize() - 32, component.getSize() - 1 })
        damaged.emplace_back (component.getData(), std::min (cut, component.getSize()));
    for (int i = 0; i < 30; ++i) // flipped bits anywhere, the trailer's size field included
    {
        auto flipped = component;
        const auto at = (size_t) random.nextInt ((int) flipped.getSize());
        flipped[at] = (char) (flipped[at] ^ (1 << random.nextInt (8)));
        damaged.push_back (flipped);
    }
    {
        juce::MemoryBlock foreign;
        juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("SomeOtherPlugin"), foreign);
        damaged.push_back (foreign);
        juce::MemoryBlock lying = component; // the blob claims more text than there is
        lying[4] = (char) 0xff;
        lying[5] = (char) 0xff;
        damaged.push_back (lying);
    }

    // There are 80 blobs: 0 to 39 are junk, 40 to 47 cuts, 48 to 77 bit flips, 78 the foreign root
    // and 79 the false length. The condition below picks out the flips by counting from the end,
    // so another flip, or another blob after them, needs its numbers changed.
    for (size_t i = 0; i < damaged.size(); ++i)
    {
        const auto blob = hostStateWithComponentData (damaged[i]);
        p->setStateInformation (blob.getData(), (int) blob.getSize());
        pump (2);
        Stats after;
        // No automation, so only the blob could have changed a setting.
        runBlocks (*p, 2, 2, 512, after, false);
        ASSERT_TRUE (after.allFinite) << "blob " << i;

        // A flipped bit may land in a value text and make a different but valid state.
        if (i < damaged.size() - 32 || i >= damaged.size() - 2)
        {
            ASSERT_EQ (pluginSettings (*p), settings) << "after damaged blob " << i;
        }
        else
        {
            // Puts the known settings back, or the next blob would be judged against what a
            // flipped one left behind.
            p->setStateInformation (good.getData(), (int) good.getSize());
            pump (2);
        }
    }
    expectRoundTrip (*p, "damaged states");
}

TEST_F (Validation, ATrailerThatOverstatesTheSizeIsReadOnlyWithinTheBlock)
{
    // JUCE's VST3 client subtracts the size field of its "JUCEPrivateData" trailer from the block's
    // size without a check: a field just short of 2^64 hands the processor a size about 2 MB
    // beyond the block. With no zero byte after the blob's header and a length field that claims
    // most of a megabyte, a reader that trusted that size would run off the end of the block.
    auto p = pluginWithSettings();
    ASSERT_NE (p, nullptr);

    juce::MemoryBlock good;
    p->getStateInformation (good);
    auto crafted = componentDataOf (good);
    const auto settings = pluginSettings (*p);
    ASSERT_GT (crafted.getSize(), (size_t) 64);
    // All offsets below count back from this marker: its 15 bytes end the block, with the 8-byte
    // size field just before it.
    ASSERT_EQ (juce::String::fromUTF8 (static_cast<const char*> (crafted.getData()) + crafted.getSize() - 15, 15), "JUCEPrivateData");

    auto* bytes = static_cast<unsigned char*> (crafted.getData());
    // This is 1,044,480 bytes, stored low byte first as 00 f0 0f 00. Its zero bytes don't matter,
    // as they lie in the header, ahead of the text.
    const juce::uint32 claimed = 0x000ff000; // under a megabyte, far beyond the block
    for (int k = 0; k < 4; ++k)
        bytes[4 + k] = (unsigned char) (claimed >> (8 * k));
    for (size_t k = 8; k < crafted.getSize() - 15 - 8; ++k) // the blob's zero byte and the trailer's zero word
        if (bytes[k] == 0)
            bytes[k] = 'x';
    // Equal to 2^64 minus 2,039,583. Subtracting it from the block's size wraps round and adds
    // 2,039,583 bytes, more than the length claimed above, so that length appears to fit. Its
    // bytes, low first, are e1 e0 e0 and five times ff.
    const juce::uint64 sizeField = 0 - (juce::uint64) 0x1f1f1f; // no zero byte in it either
    for (int k = 0; k < 8; ++k)
        bytes[crafted.getSize() - 15 - 8 + (size_t) k] = (unsigned char) (sizeField >> (8 * k));

    // JUCE's own hosting hands the component a stream of unknown size, which the client copies
    // into a buffer with spare room; most hosts' streams tell their size, and the client then
    // copies exactly the block, so that a read past it leaves the allocation (AddressSanitizer
    // stops the program there).
    for (const bool sizedStream : { false, true })
    {
        SCOPED_TRACE (sizedStream ? "a stream that tells its size" : "JUCE's hosting");
        if (sizedStream)
        {
            SizedStream stream (crafted);
            // JUCE hands the VST3 client's interfaces to a visitor. The pointer is borrowed and
            // holds only while the instance lives; it stays null if the instance is no VST3
            // plug-in.
            struct FindComponent : public juce::ExtensionsVisitor
            {
                void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
                Steinberg::Vst::IComponent* component = nullptr;
            } find;
            p->getExtensions (find);
            auto* component = find.component;
            ASSERT_NE (component, nullptr);
            EXPECT_EQ (component->setState (&stream), Steinberg::kResultOk);
        }
        else
        {
            const auto blob = hostStateWithComponentData (crafted);
            p->setStateInformation (blob.getData(), (int) blob.getSize());
        }
        pump (2);
        Stats after;
        runBlocks (*p, 2, 2, 512, after, false);
        EXPECT_TRUE (after.allFinite);
        // An expectation, so that the second kind of delivery still runs if the first one fails.
        EXPECT_EQ (pluginSettings (*p), settings);
    }
    expectRoundTrip (*p, "a trailer that overstates the size");
}
