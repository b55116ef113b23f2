/*
 * Checks the two embedded panel fonts at three levels: the raw font bytes, the typefaces JUCE
 * builds from them, and the background warm-up that prepares those typefaces. A small big-endian
 * reader takes the bytes apart without JUCE, so a bad font file and a bad build step show up in
 * different tests. Warm-up tests swap the thread launcher for functions that park or refuse the
 * job, which lets a test stop between launch and completion. The typefaces sit in five slots of
 * one shared object that lives as long as somebody holds it, so a test that empties the slots must
 * fill them again.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "ui/Fonts.h"

#include "LN27BinaryData.h"

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace
{
    //==============================================================================
    // Just enough of an sfnt reader to check what the committed font files contain.
    class SfntFile
    {
    public:
        // Keeps a pointer into the caller's bytes and copies only the directory, so the bytes must
        // outlive the reader.
        SfntFile (const char* bytes, int size) : data (reinterpret_cast<const uint8_t*> (bytes)), length ((size_t) size)
        {
            const auto numTables = u16 (4);

            for (size_t i = 0; i < numTables; ++i)
            {
                // Directory records start at byte 12 and take 16 bytes each: tag, checksum,
                // offset, length. Record 1 starts at 28, with its offset at 36 and its length at
                // 40; the checksum is skipped.
                const auto record = 12 + 16 * i;
                tables[std::string (reinterpret_cast<const char*> (data + record), 4)] = { u32 (record + 8), u32 (record + 12) };
            }
        }

        uint32_t sfntVersion() const        { return u32 (0); }

        std::set<std::string> tableTags() const
        {
            std::set<std::string> tags;
            for (auto& t : tables)
                tags.insert (t.first);
            return tags;
        }

        bool has (const std::string& tag) const { return tables.count (tag) != 0; }

        uint16_t field (const std::string& tag, size_t offset) const { return u16 (table (tag) + offset); }

        // Code points that the (3, 1) format 4 character map sends to a real glyph.
        std::set<uint32_t> mappedCodePoints() const
        {
            std::set<uint32_t> result;
            const auto cmap = table ("cmap");

            for (size_t i = 0, n = u16 (cmap + 2); i < n; ++i)
            {
                // Encoding records of 8 bytes follow a 4-byte header: platform, encoding, then a
                // 32-bit offset that counts from the start of cmap, not of the file.
                const auto rec = cmap + 4 + 8 * i;

                if (u16 (rec) != 3 || u16 (rec + 2) != 1)
                    continue;

                const auto sub = cmap + u32 (rec + 4);
                if (u16 (sub) != 4)
                    continue;

                // The field holds twice the segment count. Four parallel arrays of 16-bit values
                // follow, with one padding word between the end codes and the start codes. For 3
                // segments they begin at 14, 22, 28 and 34 bytes into the subtable.
                const size_t segments = u16 (sub + 6) / 2;
                const auto ends = sub + 14, starts = ends + 2 * segments + 2;
                const auto deltas = starts + 2 * segments, rangeOffsets = deltas + 2 * segments;

                for (size_t s = 0; s < segments; ++s)
                {
                    const uint32_t end = u16 (ends + 2 * s), start = u16 (starts + 2 * s);
                    const auto delta = u16 (deltas + 2 * s);
                    const auto rangeOffsetAt = rangeOffsets + 2 * s;
                    const auto rangeOffset = u16 (rangeOffsetAt);

                    // The counter is 32 bits wide, so a segment that ends at 0xffff cannot wrap it
                    // into an endless loop. 0xffff itself belongs to the closing segment and is no
                    // character.
                    for (uint32_t c = start; c <= end && c != 0xffff; ++c)
                    {
                        uint16_t glyph = 0;

                        // Without a range offset the glyph is code plus delta modulo 65536: 0x41 +
                        // 0xffe4 = 0x10025, cut to glyph 0x25. Otherwise the offset counts in
                        // bytes from its own place in the file to a glyph array entry, and delta
                        // is added only when that entry is not 0.
                        if (rangeOffset == 0)
                            glyph = (uint16_t) (c + delta);
                        else if (const auto g = u16 (rangeOffsetAt + rangeOffset + 2 * (c - start)); g != 0)
                            glyph = (uint16_t) (g + delta);

                        // Glyph 0 is the missing-glyph shape, so a code point sent there counts as
                        // unmapped.
                        if (glyph != 0)
                            result.insert (c);
                    }
                }
            }

            return result;
        }

        // A Windows-platform (3, 1) name record, decoded from UTF-16BE (basic plane only).
        std::string name (uint16_t nameId) const
        {
            const auto nameTable = table ("name");
            // String offsets in the records count from a storage area whose own position is given
            // in the table header.
            const auto strings = nameTable + u16 (nameTable + 4);

            for (size_t i = 0, n = u16 (nameTable + 2); i < n; ++i)
            {
                const auto rec = nameTable + 6 + 12 * i;

                // The language at rec + 4 is not compared: the first Windows record with this name
                // id wins, whatever its language.
                if (u16 (rec) == 3 && u16 (rec + 2) == 1 && u16 (rec + 6) == nameId)
                {
                    std::string text;
                    const auto start = strings + u16 (rec + 10);

                    // The record length is in bytes, two per character: "Bold" has 8, so k runs 0,
                    // 2, 4, 6. The cast keeps the low byte, which is enough for the ASCII names
                    // compared here.
                    for (size_t k = 0; k + 1 < u16 (rec + 8); k += 2)
                        text += (char) u16 (start + k);

                    return text;
                }
            }

            return {};
        }

        // Number of pairs in the first subtable of a version 0 'kern' table, when it is format 0.
        int kernPairs() const
        {
            const auto kern = table ("kern");
            if (u16 (kern) != 0 || u16 (kern + 2) == 0)
                return 0;

            // The subtable has its coverage word at +4 and its pair count at +6. Coverage 0x0001
            // passes, 0x0000 is not horizontal and 0x0201 is format 2; both of those count as 0
            // pairs.
            const auto sub = kern + 4;
            const auto coverage = u16 (sub + 4);

            if ((coverage >> 8) != 0 || (coverage & 1) == 0)   // format 0, horizontal
                return 0;

            return u16 (sub + 6);
        }

    private:
        const uint8_t* data;
        size_t length;
        std::map<std::string, std::pair<uint32_t, uint32_t>> tables;

        // A missing table yields the file length as its position, so the next read through u16()
        // runs past the end and fails the test instead of returning data from another table.
        size_t table (const std::string& tag) const
        {
            auto it = tables.find (tag);
            return it == tables.end() ? length : it->second.first;
        }

        uint16_t u16 (size_t offset) const
        {
            // Out-of-range reads record a failure and give 0, so parsing goes on and loops driven
            // by a count read this way end at once.
            if (offset + 2 > length)
            {
                ADD_FAILURE() << "read past the end of the font file at " << offset;
                return 0;
            }
            return (uint16_t) ((data[offset] << 8) | data[offset + 1]);
        }

        // Built from two u16() reads, so it is big-endian and bounds-checked in the same way.
        uint32_t u32 (size_t offset) const { return ((uint32_t) u16 (offset) << 16) | u16 (offset + 2); }
    };

    // The characters the fonts must map: 95 from ASCII, 96 from Latin-1 and 10 punctuation marks
    // and symbols, 201 in all. The font file test compares this set for equality, so a character
    // added here must also be in both font files, and the reverse.
    std::set<uint32_t> panelCodePoints()
    {
        std::set<uint32_t> cps;
        for (uint32_t c = 0x20; c <= 0x7e; ++c) cps.insert (c);
        for (uint32_t c = 0xa0; c <= 0xff; ++c) cps.insert (c);
        for (uint32_t c : { 0x2013u, 0x2014u, 0x2018u, 0x2019u, 0x201cu, 0x201du, 0x2022u, 0x2026u, 0x2192u, 0x2212u })
            cps.insert (c);
        return cps;
    }

    // One embedded font file with what it should say of itself. The style is compared with name
    // record 2 and also forms the end of the full name in record 4.
    struct FontFileCase
    {
        const char* data;
        int size;
        const char* style;
        uint16_t weight;
    };

    const FontFileCase fontFiles[] = {
        { LN27BinaryData::VORNPanelCnRegular_ttf, LN27BinaryData::VORNPanelCnRegular_ttfSize, "Regular", 400 },
        { LN27BinaryData::VORNPanelCnBold_ttf,    LN27BinaryData::VORNPanelCnBold_ttfSize,    "Bold",    700 },
    };

    //==============================================================================
    // Warm-up launches under the test's control.
    std::function<void()> parkedJob;
    int launches = 0;

    // Reports success but only stores the job, so the state stays at warming until runParkedJob().
    // A second launch would replace the stored job; the launches counter shows whether one
    // happened.
    bool parkJob (std::function<void()> job)
    {
        ++launches;
        parkedJob = std::move (job);
        return true;
    }

    // Counts the attempt, drops the job and reports that no thread could be started.
    bool failLaunch (std::function<void()>)
    {
        ++launches;
        return false;
    }

    void runParkedJob()
    {
        // A fatal assertion here leaves only this helper; the calling test carries on and fails at
        // its next state check.
        ASSERT_TRUE (parkedJob != nullptr);
        // The job moves into a local that dies on return, so whatever the job holds, such as its
        // share of the typefaces, is released before the caller goes on. The global is cleared
        // explicitly because a moved-from std::function has no specified content.
        auto job = std::move (parkedJob);
        parkedJob = nullptr;
        job();
    }

    // The state of the warm-up: 0 idle, 1 warming, 2 warm.
    int warmUpState()
    {
        // Warm and warming exclude each other; without this check the mapping below would report 2
        // and hide the overlap.
        EXPECT_FALSE (ln27ui::fontsAreWarm() && ln27ui::fontsAreWarming());
        return ln27ui::fontsAreWarm() ? 2 : (ln27ui::fontsAreWarming() ? 1 : 0);
    }

    // Launcher, counter and parked job are globals, so they are reset around each test and nothing
    // leaks into the next one.
    class FontWarmUpTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            launches = 0;
            parkedJob = nullptr;
        }

        void TearDown() override
        {
            // A job left parked may still hold the typefaces; dropping it lets them go before the
            // next test starts.
            parkedJob = nullptr;
            ln27ui::detail::setWarmUpLauncher (nullptr);
        }
    };
}

//==============================================================================
// Runs first in this program, before any warm-up job has started.
TEST_F (FontWarmUpTest, StateMachineAcrossProcessorsAndRebuilds)
{
    ln27ui::detail::setWarmUpLauncher (&parkJob);
    // The preload state is empty only until the first job of the process has run, which is why
    // this test depends on its place in the order.
    EXPECT_EQ (ln27ui::getPreloadState(), juce::String());

    auto first = std::make_unique<LN27AudioProcessor>();
    EXPECT_EQ (launches, 1);
    EXPECT_EQ (warmUpState(), 1);

    // A second processor shares the typefaces and starts no second job.
    auto second = std::make_unique<LN27AudioProcessor>();
    EXPECT_EQ (launches, 1);
    EXPECT_EQ (warmUpState(), 1);
    ln27ui::startFontWarmUp();
    EXPECT_EQ (launches, 1);

    // Destroying a processor while the job has not finished waits only so long.
    second.reset();
    // The parked job cannot finish during the destructor, so an unlimited wait there would hang
    // the test on the line above.
    EXPECT_EQ (warmUpState(), 1);

    // Nothing of the job has run yet.
    EXPECT_EQ (ln27ui::getPreloadState(), juce::String());

    runParkedJob();
    EXPECT_EQ (warmUpState(), 2);
    EXPECT_EQ (ln27ui::getPreloadState(), juce::String ("not macOS"));

    ln27ui::startFontWarmUp();
    EXPECT_EQ (launches, 1);
    // The job has already run and been destroyed, so this processor is the last holder. Were the
    // job still parked, its own share would keep the old typefaces alive and the next processor
    // would not launch again.
    first.reset();

    // The last holder is gone: the next processor builds new typefaces and warms them.
    auto third = std::make_unique<LN27AudioProcessor>();
    EXPECT_EQ (launches, 2);
    EXPECT_EQ (warmUpState(), 1);
    runParkedJob();
    EXPECT_EQ (warmUpState(), 2);
    EXPECT_EQ (ln27ui::getPreloadState(), juce::String ("not macOS"));
}

// Holding the typefaces builds them but launches nothing; a processor or a direct call to
// startFontWarmUp() is needed for that.
TEST_F (FontWarmUpTest, TypefacesAloneLeaveTheStateIdle)
{
    ln27ui::detail::setWarmUpLauncher (&parkJob);
    {
        juce::SharedResourcePointer<ln27ui::Fonts> fonts;
        EXPECT_EQ (warmUpState(), 0);
    }
    EXPECT_EQ (launches, 0);
}

// When no thread starts, the state goes straight from idle to warm. Left at warming, it would keep
// anyone polling fontsAreWarm() waiting for a job that never runs.
TEST_F (FontWarmUpTest, LaunchFailureCountsAsWarm)
{
    ln27ui::detail::setWarmUpLauncher (&failLaunch);

    auto processor = std::make_unique<LN27AudioProcessor>();
    EXPECT_EQ (launches, 1);
    EXPECT_EQ (warmUpState(), 2);
    EXPECT_TRUE (ln27ui::fontsAreWarm());
    processor.reset();
}

TEST_F (FontWarmUpTest, RealThreadFinishesAndKeepsTheTypefacesAlive)
{
    {
        // The job keeps its own holder, so under AddressSanitizer a job drawing with
        // typefaces that went with their last other holder would fail here.
        auto processor = std::make_unique<LN27AudioProcessor>();
        EXPECT_NE (warmUpState(), 0);
    }

    // The processor is gone by now and the job finishes on its own thread. The poll ends as soon
    // as the fonts are warm and gives up after 6000 * 5 ms = 30 s.
    for (int i = 0; i < 6000 && ! ln27ui::fontsAreWarm(); ++i)
        juce::Thread::sleep (5);

    EXPECT_EQ (warmUpState(), 2);
}

TEST_F (FontWarmUpTest, JobWithoutTypefacesStillEnds)
{
    ln27ui::detail::setWarmUpLauncher (&parkJob);
    // This holder keeps the shared object alive, so the job meets the very slots emptied below
    // instead of newly built ones.
    juce::SharedResourcePointer<ln27ui::Fonts> fonts;
    juce::Typeface::Ptr saved[5];

    for (int i = 0; i < 5; ++i)
        saved[i] = std::exchange (fonts->slots[i], nullptr);

    ln27ui::startFontWarmUp();
    EXPECT_EQ (warmUpState(), 1);
    runParkedJob();
    EXPECT_EQ (warmUpState(), 2);

    // The slots belong to the shared object, so they are refilled for any other holder. No fatal
    // assertion stands between emptying and refilling, as its early return would skip this step.
    for (int i = 0; i < 5; ++i)
        fonts->slots[i] = saved[i];
}

//==============================================================================
TEST (FontFiles, TablesMetricsNamesAndCoverage)
{
    // Compared for equality, so an additional table fails the test just as a missing one does.
    const std::set<std::string> expectedTables { "GPOS", "GSUB", "OS/2", "cmap", "glyf", "head", "hhea",
                                                 "hmtx", "kern", "loca", "maxp", "name", "post" };

    for (const auto& file : fontFiles)
    {
        SCOPED_TRACE (file.style);
        const SfntFile font (file.data, file.size);

        EXPECT_EQ (font.sfntVersion(), 0x00010000u);
        EXPECT_EQ (font.tableTags(), expectedTables);
        EXPECT_EQ (font.field ("head", 18), 1000);          // unitsPerEm
        EXPECT_EQ (font.field ("maxp", 4), 210);            // numGlyphs
        EXPECT_EQ (font.field ("OS/2", 4), file.weight);    // usWeightClass
        EXPECT_EQ (font.field ("OS/2", 6), 3);              // usWidthClass: condensed
        EXPECT_EQ (font.name (1), "VORN Panel Cn");
        EXPECT_EQ (font.name (2), file.style);
        EXPECT_EQ (font.name (4), std::string ("VORN Panel Cn ") + file.style);
        EXPECT_EQ (font.mappedCodePoints(), panelCodePoints());
        // kernPairs() also gives 0 for a layout it does not read, so this covers the table's
        // format as well as its size.
        EXPECT_GT (font.kernPairs(), 500);
    }
}

TEST (FontFiles, UnusableDataGivesNoTypeface)
{
    const char garbage[] = "this is not a font file, not even nearly";

    EXPECT_EQ (ln27ui::detail::buildTypeface (nullptr, 0), nullptr);
    EXPECT_EQ (ln27ui::detail::buildTypeface (garbage, sizeof (garbage)), nullptr);
    // Real font data cut at three points: nothing at all, the 12-byte header alone, and 1000
    // bytes, which include the whole directory (12 + 13 * 16 = 220) but not all the tables it
    // points to.
    EXPECT_EQ (ln27ui::detail::buildTypeface (fontFiles[0].data, 0), nullptr);
    EXPECT_EQ (ln27ui::detail::buildTypeface (fontFiles[0].data, 12), nullptr);
    EXPECT_EQ (ln27ui::detail::buildTypeface (fontFiles[0].data, 1000), nullptr);
    // The counter-check: the same data at full length does build, so the nulls above come from the
    // cut and not from the data or the function as such.
    EXPECT_NE (ln27ui::detail::buildTypeface (fontFiles[0].data, (size_t) fontFiles[0].size), nullptr);
}

//==============================================================================
class FontsTest : public ::testing::Test
{
protected:
    // Holds the shared object for the whole test, so the factories under test draw on the same
    // slots that the expectations compare with.
    juce::SharedResourcePointer<ln27ui::Fonts> fonts;
};

// Slots 0, 1 and 3 share the regular typeface, slots 2 and 4 the bold one. Pointers are compared,
// so a second copy of the same font would fail. The first two checks are fatal because both slots
// are dereferenced further down.
TEST_F (FontsTest, TwoTypefacesInFiveSlots)
{
    auto& slots = fonts->slots;

    ASSERT_NE (slots[0], nullptr);
    ASSERT_NE (slots[2], nullptr);
    EXPECT_NE (slots[0], slots[2]);
    EXPECT_EQ (slots[1], slots[0]);
    EXPECT_EQ (slots[3], slots[0]);
    EXPECT_EQ (slots[4], slots[2]);

    EXPECT_EQ (slots[0]->getName(), "VORN Panel Cn");
    EXPECT_EQ (slots[0]->getStyle(), "Regular");
    EXPECT_EQ (slots[2]->getName(), "VORN Panel Cn");
    EXPECT_EQ (slots[2]->getStyle(), "Bold");
    EXPECT_EQ (&ln27ui::fontsInstance(), &fonts.get());
}

// Faces outside 0 to 2 are clamped: -7 uses slot 0 and 40 uses slot 2. makeTypefaceFont() picks
// slot 3 or 4 by its bold flag instead.
TEST_F (FontsTest, FactoriesMapFacesToSlots)
{
    struct Case { int face; int slot; const char* style; };
    const Case cases[] = {
        { -7, 0, "Regular" }, { -1, 0, "Regular" }, { 0, 0, "Regular" }, { 1, 1, "Regular" },
        { 2, 2, "Bold" }, { 3, 2, "Bold" }, { 40, 2, "Bold" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.face);
        const auto font = ln27ui::makeFont (13.5f, c.face, 0.08f);

        EXPECT_EQ (font.getTypefacePtr(), fonts->slots[c.slot]);
        EXPECT_EQ (font.getTypefaceName(), "VORN Panel Cn");
        EXPECT_EQ (font.getTypefaceStyle(), c.style);
        EXPECT_FLOAT_EQ (font.getHeight(), 13.5f);
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.08f);
    }

    struct TypefaceCase { bool bold; int slot; const char* style; };
    for (const auto& c : { TypefaceCase { false, 3, "Regular" }, TypefaceCase { true, 4, "Bold" } })
    {
        SCOPED_TRACE (c.bold);
        const auto font = ln27ui::makeTypefaceFont (9.5f, c.bold, 0.0f);

        EXPECT_EQ (font.getTypefacePtr(), fonts->slots[c.slot]);
        EXPECT_EQ (font.getTypefaceName(), "VORN Panel Cn");
        EXPECT_EQ (font.getTypefaceStyle(), c.style);
        EXPECT_FLOAT_EQ (font.getHeight(), 9.5f);
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.0f);
    }
}

TEST_F (FontsTest, EmptySlotGivesTheDefaultSansFont)
{
    juce::Typeface::Ptr saved[5];
    for (int i = 0; i < 5; ++i)
        saved[i] = std::exchange (fonts->slots[i], nullptr);

    const juce::Font fromEmpty[] = { ln27ui::makeFont (12.0f, 0, 0.05f), ln27ui::makeFont (12.0f, 1, 0.05f),
                                     ln27ui::makeFont (12.0f, 2, 0.05f), ln27ui::makeTypefaceFont (12.0f, false, 0.05f),
                                     ln27ui::makeTypefaceFont (12.0f, true, 0.05f) };

    // Refilled before any check, so the expectations run with the shared slots intact. The fonts
    // made above keep the fallback they got while the slots were empty.
    for (int i = 0; i < 5; ++i)
        fonts->slots[i] = saved[i];

    for (const auto& font : fromEmpty)
    {
        EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        EXPECT_FLOAT_EQ (font.getHeight(), 12.0f);
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.05f);
        // Face 2 and the bold flag fall back to the plain weight too.
        EXPECT_FALSE (font.isBold());
    }
}

TEST_F (FontsTest, EveryPanelCodePointHasAGlyph)
{
    // Spaces have no outline, only an advance.
    const std::set<uint32_t> blank { 0x20, 0xa0 };

    // Slots 0 and 2 hold the two distinct typefaces; the other slots only repeat them.
    for (auto* typeface : { fonts->slots[0].get(), fonts->slots[2].get() })
    {
        ASSERT_NE (typeface, nullptr);
        SCOPED_TRACE (typeface->getStyle());

        for (auto c : panelCodePoints())
        {
            const auto text = juce::String::charToString ((juce::juce_wchar) c);
            EXPECT_GT (typeface->getStringWidth (text), 0.0f) << std::hex << c;

            juce::Path outline;
            // The code point itself is passed as the glyph number, so the check relies on
            // typefaces that number their glyphs by character.
            const bool found = typeface->getOutlineForGlyph ((int) c, outline);
            EXPECT_TRUE (found) << std::hex << c;
            EXPECT_EQ (outline.isEmpty(), blank.count (c) != 0) << std::hex << c;
        }
    }
}

TEST_F (FontsTest, PairKerningReachesJuce)
{
    struct Pair { const char* left; const char* right; };

    for (int face : { 0, 2 })
    {
        const auto font = ln27ui::makeFont (100.0f, face, 0.0f);

        for (const auto& p : { Pair { "A", "V" }, Pair { "T", "o" }, Pair { "L", "T" } })
        {
            SCOPED_TRACE (std::string (p.left) + p.right + " face " + std::to_string (face));
            const auto apart = font.getStringWidthFloat (p.left) + font.getStringWidthFloat (p.right);
            // At height 100 the pair must be more than 1 unit narrower than its letters measured
            // one by one, a margin well beyond rounding error.
            EXPECT_LT (font.getStringWidthFloat (juce::String (p.left) + p.right), apart - 1.0f);
        }

        // Pairs without kerning keep their advances.
        EXPECT_FLOAT_EQ (font.getStringWidthFloat ("HH"), 2.0f * font.getStringWidthFloat ("H"));
    }
}

TEST_F (FontsTest, PanelCharactersCoverTheTypefacesAndTheWarmUpSymbols)
{
    const auto chars = ln27ui::detail::panelCharacters();
    std::set<uint32_t> inText;

    // Collecting into a set drops duplicates, so the text may repeat characters. It may also hold
    // more than is asked for below, as only presence is checked.
    for (auto p = chars.getCharPointer(); ! p.isEmpty();)
        inText.insert ((uint32_t) p.getAndAdvance());

    for (auto c : panelCodePoints())
        EXPECT_EQ (inText.count (c), 1u) << std::hex << c;

    // Two symbols and three control characters outside panelCodePoints(), which the font files
    // therefore do not map.
    for (uint32_t c : { 0x25beu, 0x2713u, 0x09u, 0x0au, 0x0du })
        EXPECT_EQ (inText.count (c), 1u) << std::hex << c;
}
