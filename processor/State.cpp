#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

namespace
{
    constexpr juce::uint32 binaryXmlMagic = 0x21324356; // "VC2!"
    constexpr int currentStateVersion = 4;
    constexpr int designWidth = 760;

    // Our documents are two levels deep; anything much deeper is not a state of ours and would
    // only let the XML parser recurse without bound.
    constexpr int maxElementDepth = 16;

    // The processor writes under 900 bytes of text and 72 nodes. A megabyte and 4096 nodes leave
    // room for states of later versions with unknown attributes while keeping what a load costs
    // small: the library's trees spend tens to hundreds of bytes per node, and some of their
    // operations take time that grows with the square of the attributes or children of one
    // element. Both bounds hold for the text read and for the text a save of the loaded state
    // would write, the latter with room for parameter values whose texts grow later.
    constexpr size_t maxTextBytes = 1 << 20;
    constexpr int maxNodes = 4096;
    constexpr size_t savedTextReserve = 1024;

    //==============================================================================
    // Strict UTF-8: JUCE's decoder trusts lead bytes and can step over the terminator of a
    // string that ends inside a sequence.
    bool isValidUtf8 (const unsigned char* s, size_t n) noexcept
    {
        size_t i = 0;
        while (i < n)
        {
            const auto c = s[i];
            if (c < 0x80)
            {
                ++i;
                continue;
            }

            size_t extra;
            juce::uint32 code;
            if (c >= 0xc2 && c <= 0xdf)      { extra = 1; code = c & 0x1fu; }
            else if (c >= 0xe0 && c <= 0xef) { extra = 2; code = c & 0x0fu; }
            else if (c >= 0xf0 && c <= 0xf4) { extra = 3; code = c & 0x07u; }
            else return false;

            if (n - i <= extra)
                return false;

            for (size_t k = 1; k <= extra; ++k)
            {
                const auto cc = s[i + k];
                if ((cc & 0xc0) != 0x80)
                    return false;
                code = (code << 6) | (cc & 0x3fu);
            }

            if (extra == 2 && (code < 0x800 || (code >= 0xd800 && code <= 0xdfff)))
                return false;
            if (extra == 3 && (code < 0x10000 || code > 0x10ffff))
                return false;

            i += extra + 1;
        }
        return true;
    }

    //==============================================================================
    // Checks that a text is one complete, well-formed XML document of the plain kind JUCE
    // writes, before JUCE's lenient parser sees it. The parser accepts a root element whose end
    // was cut off, reads past the end of some malformed references, expands DTD entities
    // recursively and never returns from some processing instructions; none of that can happen
    // to a text that passes here. Elements, attributes, text runs and CDATA sections count as
    // nodes, each of which the library turns into objects of its own.
    class XmlShapeCheck
    {
    public:
        XmlShapeCheck (const char* text, size_t length) noexcept : p (text), end (text + length) {}

        bool isCompleteDocument()
        {
            return skipMisc() && element (1) && skipMisc() && p == end;
        }

    private:
        const char* p;
        const char* end;
        int nodes = 0;

        bool addNode() noexcept { return ++nodes <= maxNodes; }

        static bool isSpace (char c) noexcept        { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
        static bool isNameStart (char c) noexcept    { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; }
        static bool isNameChar (char c) noexcept     { return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

        size_t remaining() const noexcept { return (size_t) (end - p); }

        bool startsWith (const char* s) const noexcept
        {
            const auto n = std::strlen (s);
            return remaining() >= n && std::memcmp (p, s, n) == 0;
        }

        bool startsWithIgnoringCase (const char* s) const noexcept
        {
            const auto n = std::strlen (s);
            if (remaining() < n)
                return false;
            for (size_t i = 0; i < n; ++i)
            {
                auto c = p[i];
                if (c >= 'A' && c <= 'Z')
                    c = (char) (c - 'A' + 'a');
                if (c != s[i])
                    return false;
            }
            return true;
        }

        void skipSpace() noexcept
        {
            while (p < end && isSpace (*p))
                ++p;
        }

        bool skipPast (const char* terminator) noexcept
        {
            const auto n = std::strlen (terminator);
            for (; remaining() >= n; ++p)
            {
                if (std::memcmp (p, terminator, n) == 0)
                {
                    p += n;
                    return true;
                }
            }
            return false;
        }

        // Whitespace, comments and processing instructions (the XML declaration is one).
        bool skipMisc() noexcept
        {
            for (;;)
            {
                skipSpace();
                if (startsWith ("<!--"))
                {
                    p += 4;
                    if (! skipPast ("-->"))
                        return false;
                }
                else if (startsWith ("<?"))
                {
                    p += 2;
                    if (! skipPast ("?>"))
                        return false;
                }
                else
                {
                    return true;
                }
            }
        }

        bool name (const char*& start, size_t& length) noexcept
        {
            start = p;
            if (p == end || ! isNameStart (*p))
                return false;
            while (p < end && isNameChar (*p))
                ++p;
            length = (size_t) (p - start);
            return true;
        }

        static int digitValue (char c, bool hex) noexcept
        {
            if (c >= '0' && c <= '9') return c - '0';
            if (! hex)                return -1;
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        }

        // A reference JUCE resolves by itself: one of the five named ones, or a character number.
        bool reference() noexcept
        {
            ++p; // '&'

            for (auto* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            {
                if (startsWithIgnoringCase (named))
                {
                    p += std::strlen (named);
                    return true;
                }
            }

            if (p == end || *p != '#')
                return false;
            ++p;

            const bool hex = p < end && (*p == 'x' || *p == 'X');
            if (hex)
                ++p;

            juce::uint64 code = 0;
            int digits = 0;
            for (; p < end && *p != ';'; ++p)
            {
                const auto d = digitValue (*p, hex);
                if (d < 0 || ++digits > (hex ? 8 : 12))
                    return false;
                code = code * (hex ? 16u : 10u) + (juce::uint64) d;
            }

            if (p == end || digits == 0)
                return false;
            ++p; // ';'

            return code >= 1 && code <= 0x10ffff && ! (code >= 0xd800 && code <= 0xdfff);
        }

        bool attributeValue() noexcept
        {
            if (p == end || (*p != '"' && *p != '\''))
                return false;

            const auto quote = *p++;
            while (p < end && *p != quote)
            {
                if (*p == '&')
                {
                    if (! reference())
                        return false;
                }
                else
                {
                    ++p;
                }
            }

            if (p == end)
                return false;
            ++p;
            return true;
        }

        // The value tree reads an attribute named "base64:x" as binary data under the name "x",
        // sized by the number its text starts with: "-3.0" asks for 2^64 - 3 bytes. We never write
        // such attributes, so a document with one is not a state of ours.
        static bool isBinaryAttribute (std::string_view attributeName) noexcept
        {
            constexpr std::string_view prefix ("base64:");
            if (attributeName.size() < prefix.size())
                return false;
            for (size_t i = 0; i < prefix.size(); ++i)
            {
                auto c = attributeName[i];
                if (c >= 'A' && c <= 'Z')
                    c = (char) (c - 'A' + 'a');
                if (c != prefix[i])
                    return false;
            }
            return true;
        }

        bool element (int depth)
        {
            if (depth > maxElementDepth || p == end || *p != '<' || ! addNode())
                return false;
            ++p;

            const char* tag = nullptr;
            size_t tagLength = 0;
            if (! name (tag, tagLength))
                return false;

            // A repeated attribute would be kept twice by the value tree, which then reads one
            // copy and writes the other.
            std::vector<std::string_view> attributes;
            bool selfClosing = false;

            for (;;)
            {
                skipSpace();
                if (startsWith ("/>"))
                {
                    p += 2;
                    selfClosing = true;
                    break;
                }
                if (p < end && *p == '>')
                {
                    ++p;
                    break;
                }

                const char* attribute = nullptr;
                size_t attributeLength = 0;
                if (! name (attribute, attributeLength))
                    return false;
                const std::string_view attributeName (attribute, attributeLength);
                if (isBinaryAttribute (attributeName) || ! addNode())
                    return false;
                attributes.push_back (attributeName);
                skipSpace();
                if (p == end || *p != '=')
                    return false;
                ++p;
                skipSpace();
                if (! attributeValue())
                    return false;
            }

            std::sort (attributes.begin(), attributes.end());
            if (std::adjacent_find (attributes.begin(), attributes.end()) != attributes.end())
                return false;

            return selfClosing || content (tag, tagLength, depth);
        }

        bool content (const char* tag, size_t tagLength, int depth)
        {
            bool inText = false;

            for (;;)
            {
                if (p == end)
                    return false;

                if (*p != '<')
                {
                    if (! inText && ! addNode())
                        return false;
                    inText = true;

                    if (*p != '&')
                        ++p;
                    else if (! reference())
                        return false;
                    continue;
                }

                inText = false;

                if (startsWith ("</"))
                {
                    p += 2;
                    const char* closing = nullptr;
                    size_t closingLength = 0;
                    if (! name (closing, closingLength) || closingLength != tagLength
                         || std::memcmp (closing, tag, tagLength) != 0)
                        return false;
                    skipSpace();
                    if (p == end || *p != '>')
                        return false;
                    ++p;
                    return true;
                }

                if (startsWith ("<!--"))
                {
                    p += 4;
                    if (! skipPast ("-->"))
                        return false;
                    continue;
                }

                if (startsWith ("<![CDATA["))
                {
                    if (! addNode())
                        return false;
                    p += 9;
                    if (! skipPast ("]]>"))
                        return false;
                    continue;
                }

                // No processing instructions inside elements: the library parser loops for ever
                // on one that is followed by text.
                if (startsWith ("<?"))
                    return false;

                if (! element (depth + 1))
                    return false;
            }
        }
    };

    // Where the text of a blob ends: at its first zero byte, or where a trailer of JUCE's VST3
    // client ends, whichever comes first, and never beyond n. That client ends the host's block
    // with "JUCEPrivateData" and, when the trailer's size field is corrupt, can hand over a size
    // far beyond the block; the mark itself is always the block's last bytes. Reading in order
    // and stopping once a mark has been read therefore never leaves the block. Our own text
    // never contains the mark (no state text is free text).
    size_t textLength (const char* text, size_t n) noexcept
    {
        static constexpr char mark[] = "JUCEPrivateData";
        constexpr size_t markLength = sizeof (mark) - 1;
        for (size_t i = 0; i < n; ++i)
        {
            if (text[i] == 0)
                return i;
            // The comparison reads no further than the block's own mark: one that starts here
            // or later ends at or before the block's end.
            if (text[i] == mark[0] && n - i >= markLength && std::memcmp (text + i, mark, markLength) == 0)
                return i;
        }
        return n;
    }

    // The document of a binary XML blob, or null when the blob is not one complete document of
    // bounded size. Reads no byte beyond the length field's count nor beyond the size given,
    // and no byte beyond the block of JUCE's VST3 client when that size is wrong.
    std::unique_ptr<juce::XmlElement> readBinaryXml (const void* data, int sizeInBytes)
    {
        if (data == nullptr || sizeInBytes <= 8)
            return {};

        const auto* bytes = static_cast<const unsigned char*> (data);
        if (juce::ByteOrder::littleEndianInt (bytes) != binaryXmlMagic)
            return {};

        const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);
        if (length <= 0)
            return {};

        auto n = juce::jmin ((size_t) length, (size_t) sizeInBytes - 8);
        if (n > maxTextBytes)
            return {};

        const auto* text = reinterpret_cast<const char*> (bytes + 8);
        n = textLength (text, n);

        if (n == 0 || ! isValidUtf8 (bytes + 8, n) || ! XmlShapeCheck (text, n).isCompleteDocument())
            return {};

        return juce::AudioProcessor::getXmlFromBinary (data, (int) n + 8);
    }

    // A fuzzing build lets its harness see the exceptions that a host never may.
    void rethrowWhenFuzzing()
    {
       #ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
        throw;
       #endif
    }

    void removeTextElements (juce::XmlElement& element)
    {
        element.deleteAllTextElements();
        for (auto* child : element.getChildIterator())
            removeTextElements (*child);
    }

    // Elements and attributes, as the shape check counts them in the saved text.
    int countNodes (const juce::ValueTree& tree)
    {
        auto n = 1 + tree.getNumProperties();
        for (const auto& child : tree)
            n += countNodes (child);
        return n;
    }

    // Whether a save right after this load would write a state that loads again. The save can
    // be larger than the text read: it escapes characters the text held unescaped, and fills in
    // parameters and values that the text lacked.
    bool saveStaysWithinBounds (const juce::ValueTree& tree, std::initializer_list<std::pair<const char*, int>> rootAttributes)
    {
        if (countNodes (tree) + (int) rootAttributes.size() > maxNodes)
            return false;

        auto xml = tree.createXml();
        if (xml == nullptr)
            return false;
        for (const auto& [name, value] : rootAttributes)
            xml->setAttribute (name, value);

        juce::MemoryOutputStream out;
        xml->writeTo (out, juce::XmlElement::TextFormat().singleLine());
        return out.getDataSize() + savedTextReserve <= maxTextBytes;
    }

    //==============================================================================
    bool isTextSpace (char c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }

    // The leading integer of an attribute as juce::String::getIntValue reads it (so "2.9" is 2),
    // computed in double so that no digit run can overflow.
    double readInteger (const juce::ValueTree& tree, const juce::Identifier& id, double fallback)
    {
        if (! tree.hasProperty (id))
            return fallback;

        const auto& v = tree.getProperty (id);
        if (! v.isString())
        {
            const auto d = (double) v;
            return std::isfinite (d) ? std::trunc (juce::jlimit (-1.0e18, 1.0e18, d)) : fallback;
        }

        const auto text = v.toString();
        const auto* s = text.toRawUTF8();
        while (isTextSpace (*s))
            ++s;
        const bool negative = *s == '-';
        if (negative)
            ++s;

        double value = 0.0;
        for (; *s >= '0' && *s <= '9'; ++s)
            value = juce::jmin (1.0e18, value * 10.0 + (*s - '0'));

        return negative ? -value : value;
    }

    // The leading number of a text as juce::String::getDoubleValue reads it, "nan" and "inf"
    // included. The exponent is limited first: the library's own reader overflows an int on a
    // long run of exponent digits.
    double readNumber (const juce::String& text)
    {
        const auto* s = text.toRawUTF8();
        const auto* e = s;
        while (isTextSpace (*e))
            ++e;
        if (*e == '-' || *e == '+')
            ++e;
        while ((*e >= '0' && *e <= '9') || *e == '.')
            ++e;

        if (*e != 'e' && *e != 'E')
            return text.getDoubleValue();

        auto x = e + 1;
        const bool negativeExponent = *x == '-';
        if (*x == '-' || *x == '+')
            ++x;
        if (! (*x >= '0' && *x <= '9'))
            return juce::String (s, (size_t) (e - s)).getDoubleValue();

        int exponent = 0;
        for (; *x >= '0' && *x <= '9'; ++x)
            exponent = juce::jmin (99999, exponent * 10 + (*x - '0'));

        return (juce::String (s, (size_t) (e - s)) + "e" + (negativeExponent ? "-" : "")
                  + juce::String (exponent)).getDoubleValue();
    }

    double readNumber (const juce::ValueTree& tree, const juce::Identifier& id, double fallback)
    {
        if (! tree.hasProperty (id))
            return fallback;

        const auto& v = tree.getProperty (id);
        return v.isString() ? readNumber (v.toString()) : (double) v;
    }

    // Every parameter gets a child with a usable value before the tree goes live: a value that
    // is not a finite number takes the default, one outside the range is limited to it, and a
    // parameter without a child is added at its default (the parameter tree would otherwise
    // keep the value it had before the load).
    void prepareParameterChildren (juce::ValueTree& tree, const juce::Array<juce::AudioProcessorParameter*>& parameterList)
    {
        static const juce::Identifier idProperty ("id"), valueProperty ("value"), paramType ("PARAM");

        for (auto* parameter : parameterList)
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            if (ranged == nullptr)
                continue;

            const auto& range = ranged->getNormalisableRange();
            const auto defaultPlain = (double) ranged->convertFrom0to1 (ranged->getDefaultValue());
            bool found = false;

            for (auto child : tree)
            {
                if (child.getProperty (idProperty).toString() != ranged->paramID)
                    continue;

                found = true;
                auto plain = defaultPlain;
                if (child.hasProperty (valueProperty))
                {
                    const auto read = readNumber (child, valueProperty, defaultPlain);
                    if (std::isfinite (read))
                        plain = juce::jlimit ((double) range.start, (double) range.end, read);
                }

                // Kept as the parameter will hold it, snapped and in float precision: the tree
                // is saved as it stands while the parameter keeps its value, and a text such as
                // "0.00007" for a parameter in steps of 0.1 would otherwise be saved as it came
                // in, not as the 0.0 in use, and come back from the next load a little different.
                const auto held = ranged->convertFrom0to1 (ranged->convertTo0to1 ((float) plain));
                child.setProperty (valueProperty, (double) held, nullptr);
            }

            if (! found)
            {
                juce::ValueTree child (paramType);
                child.setProperty (idProperty, ranged->paramID, nullptr);
                child.setProperty (valueProperty, defaultPlain, nullptr);
                tree.appendChild (child, nullptr);
            }
        }
    }
}

//==============================================================================
void LN27AudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Nothing may be thrown into the host: without the memory for a copy, the host gets no state.
    try
    {
        auto tree = parameters.copyState();

        tree.setProperty ("stateVersion", currentStateVersion, nullptr);
        tree.setProperty ("uiWidth", editorWidth.load(), nullptr);
        tree.setProperty ("uiDesign", designWidth, nullptr);
        tree.setProperty ("program", currentProgram.load(), nullptr);
        tree.setProperty ("upPreset", upPresetIndex.load(), nullptr);

        juce::MemoryBlock blob;
        if (auto xml = tree.createXml())
            copyXmlToBinary (*xml, blob);
        destData.swapWith (blob);
    }
    catch (...)
    {
        destData.reset();
        rethrowWhenFuzzing();
    }
}

void LN27AudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Nothing may be thrown into the host. Everything that depends on the blob's content is
    // read into a private tree first, so a blob that cannot be read changes nothing; only the
    // few, small allocations of handing the tree over follow.
    try
    {
        auto xml = readBinaryXml (data, sizeInBytes);
        if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("LN27"))
            return;

        // Saved back under the tree's own type, whatever letter case the blob used.
        xml->setTagName ("LN27");
        removeTextElements (*xml);
        auto tree = juce::ValueTree::fromXml (*xml);
        xml.reset();

        const auto width = readInteger (tree, "uiWidth", 0.0);
        const auto design = readInteger (tree, "uiDesign", (double) designWidth);
        const auto scaled = width * designWidth / juce::jmax (design, 1.0);
        const auto newWidth = width <= 0.0 ? 0 : juce::roundToInt (juce::jlimit (0.0, (double) std::numeric_limits<int>::max(), scaled));
        const auto newProgram = (int) juce::jlimit (0.0, (double) (getNumPrograms() - 1), readInteger (tree, "program", 0.0));
        const auto newUpPreset = (int) juce::jlimit (-1.0, 7.0, readInteger (tree, "upPreset", -1.0));

        // Before version 3 the threshold was not saved; version 3 kept it at the root.
        const auto version = readInteger (tree, "stateVersion", 1.0);
        auto migratedThreshold = -14.0;
        if (version >= 3)
        {
            const auto t = readNumber (tree, "threshold", -20.0);
            migratedThreshold = juce::jlimit (-30.0, 0.0, std::isfinite (t) ? t : -20.0);
        }

        for (auto* id : { "uiWidth", "uiDesign", "program", "upPreset", "application", "userPreset", "stateVersion", "threshold" })
            tree.removeProperty (id, nullptr);

        prepareParameterChildren (tree, getParameters());

        if (! saveStaysWithinBounds (tree, { { "stateVersion", currentStateVersion }, { "uiWidth", newWidth },
                                             { "uiDesign", designWidth }, { "program", newProgram },
                                             { "upPreset", newUpPreset } }))
            return;

        if (paramUndo != nullptr)
            paramUndo->clearRequested.exchange (true);

        editorWidth.exchange (newWidth);
        currentProgram.exchange (newProgram);
        upPresetIndex.exchange (newUpPreset);

        parameters.replaceState (tree);

        if (version < currentStateVersion)
            setParameterWithGesture ("threshold", (float) migratedThreshold);
    }
    catch (...)
    {
        rethrowWhenFuzzing();
    }
}
