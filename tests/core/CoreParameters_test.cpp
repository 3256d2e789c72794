/*
 * Checks that a layout text becomes an ordered set of typed, named variables, and that the set
 * keeps its order, its name lookup and its ownership through adding, clearing and copying. Layouts
 * are parsed into a fresh set and compared as "type name" strings, or by a part of the error text
 * when they are broken. A broken layout must leave the set as it was. The remaining tests reach
 * variables by position and by name, which have to agree after each change.
 */
#include "core/CoreParameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CoreVariable.h"

namespace {

// The buffer from utf8_str() is temporary, so the text is copied into a std::string, which also
// compares and prints directly in the assertions.
std::string Text(const wxString& text)
{
    return std::string(text.utf8_str());
}

// "type name" of each field, in order.
std::vector<std::string> Fields(const CoreParameters& set)
{
    std::vector<std::string> fields;
    for (uint32_t i = 0; i < set.GetCount(); ++i)
        fields.push_back(Text(set.At(i)->GetTypeName()) + " " + Text(set.At(i)->GetName()));
    return fields;
}

struct LayoutCase
{
    const char* layout;
    bool valid;
    std::vector<std::string> fields; // when valid
    const char* errorPart;           // when invalid: part of the error text
};

TEST(CoreParametersLayout, ValidAndBrokenLayouts)
{
    // Tokens alternate between type and name, and space, tab, line breaks and ";" all separate
    // them alike. So "void * address;double x" is five tokens, and x is a type without a name.
    // Character positions count from 1: in "uint8 a;;uint8 b" the second ";" is character 9.
    const LayoutCase cases[] = {
        {"uint16 dac_start;uint16 dac_end;uint8 dac_step",
         true,
         {"uint16 dac_start", "uint16 dac_end", "uint8 dac_step"},
         nullptr},
        {"uint8 sweep1;uint8 stim;uint8 sweep2;",
         true,
         {"uint8 sweep1", "uint8 stim", "uint8 sweep2"},
         nullptr}, // trailing ";"
        {"", true, {}, nullptr},
        {"string report", true, {"string report"}, nullptr},
        {"uint8\tmajor\nuint8\rminor uint16;build",
         true,
         {"uint8 major", "uint8 minor", "uint16 build"},
         nullptr},
        {"uint16 model;uint8 hardwareRevision;string softwareVersion;uint16 id;float sampleRate",
         true,
         {"uint16 model", "uint8 hardwareRevision", "string softwareVersion", "uint16 id",
          "float sampleRate"},
         nullptr},
        {"void * address;double x", false, {}, "no field name"}, // "void *" holds a delimiter
        {"uint8 a;;uint8 b", false, {}, "empty field at character 9"},
        {"uint8 a; uint8 b", false, {}, "empty field"},
        {";uint8 a", false, {}, "empty field at character 1"},
        {"uint8 a;;", false, {}, "empty field"},
        {" ", false, {}, "empty field"},
        {"uint8", false, {}, "type \"uint8\" has no field name"},
        {"uint8 a;uint16", false, {}, "no field name"},
        {"int a;uint8 b", false, {}, "unknown type \"int\" for field \"a\""},
        {"uint8 a;UINT8 b", false, {}, "unknown type \"UINT8\""},
        {"uint8 a,uint8 b", false, {}, "no field name"}, // a comma is not a delimiter
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.layout);
        CoreParameters set;
        wxString error;
        // Parsing and the static check are both run on each layout, so the two cannot drift apart
        // in what they accept.
        EXPECT_EQ(set.ParseLayout(c.layout, &error), c.valid);
        EXPECT_EQ(CoreParameters::IsValidLayout(c.layout), c.valid);
        if (c.valid) {
            EXPECT_EQ(Fields(set), c.fields);
            EXPECT_TRUE(error.empty());
        } else {
            EXPECT_EQ(set.GetCount(), 0u) << "a broken layout must add nothing";
            // errorPart is null for valid layouts, so it may be searched for only in this branch.
            EXPECT_NE(Text(error).find(c.errorPart), std::string::npos) << Text(error);
        }
    }
}

TEST(CoreParametersLayout, FieldsHaveZeroedOwnedValuesOfTheirSize)
{
    CoreParameters set;
    ASSERT_TRUE(set.ParseLayout("uint16 dac_start;uint16 dac_end;uint8 dac_step"));
    const uint32_t sizes[] = {2, 2, 1};
    for (uint32_t i = 0; i < set.GetCount(); ++i) {
        EXPECT_EQ(set.At(i)->GetSize(), sizes[i]);
        EXPECT_TRUE(set.At(i)->OwnsData());
        EXPECT_EQ(Text(set.At(i)->ToString()), "0");
    }
    EXPECT_EQ(set.Find("dac_end"), set.At(1));
    // The current variable after parsing is the last one added, and a position past the end gives
    // null.
    EXPECT_EQ(set.GetCurrent(), set.At(2));
    EXPECT_EQ(set.At(3), nullptr);
}

TEST(CoreParametersLayout, BrokenLayoutLeavesEarlierFieldsAlone)
{
    CoreParameters set;
    ASSERT_TRUE(set.ParseLayout("uint8 a"));
    // The first field here is valid and the second is not. A parser that added fields as it read
    // them would leave b behind.
    EXPECT_FALSE(set.ParseLayout("uint8 b;float"));
    EXPECT_EQ(Fields(set), std::vector<std::string>{"uint8 a"});
    ASSERT_TRUE(set.ParseLayout("double c")); // appends to what is there
    EXPECT_EQ(Fields(set), (std::vector<std::string>{"uint8 a", "double c"}));
}

TEST(CoreParameters, SameNameKeepsBothAndFindsTheLast)
{
    CoreParameters set;
    // The set owns what is added to it and deletes it, so the test must not delete these pointers.
    // Adding null is ignored, which is why the count below stays at 2.
    auto* first = new CoreVariable("gain", "uint8");
    auto* second = new CoreVariable("gain", "float");
    set.Add(first);
    set.Add(second);
    set.Add(nullptr);
    EXPECT_EQ(set.GetCount(), 2u);
    EXPECT_EQ(set.At(0), first);
    EXPECT_EQ(set.Find("gain"), second);
    EXPECT_EQ(set.Find("Gain"), nullptr);
    EXPECT_EQ(set.Find("missing"), nullptr);

    set.Add(new CoreVariable("x", "no such type"));
    EXPECT_NE(set.Find("Unknown"), nullptr); // indexed under its reported name
}

TEST(CoreParameters, ClearThenRefillHoldsOnlyTheNewVariables)
{
    CoreParameters set;
    ASSERT_TRUE(set.ParseLayout("uint8 a;uint8 b"));
    set.Clear(); // deletes the variables once (ASan: no double free)
    // The name lookup has to be emptied together with the array, or Find would return a deleted
    // variable.
    EXPECT_EQ(set.GetCount(), 0u);
    EXPECT_EQ(set.Find("a"), nullptr);
    EXPECT_EQ(set.GetCurrent(), nullptr);
    ASSERT_TRUE(set.ParseLayout("sint32 c"));
    EXPECT_EQ(Fields(set), std::vector<std::string>{"sint32 c"});
    EXPECT_EQ(set.Find("a"), nullptr);
    EXPECT_NE(set.Find("c"), nullptr);
}

TEST(CoreParameters, CopiesAreDeepAndKeepOrder)
{
    CoreParameters original;
    ASSERT_TRUE(original.ParseLayout("uint8 channel;uint16 value;string note"));
    ASSERT_TRUE(original.Find("value")->FromString("512"));

    CoreParameters copy(original);
    EXPECT_EQ(Fields(copy), Fields(original));
    // Changing the copy and then reading the original shows that the values are separate, not only
    // the variable objects.
    ASSERT_TRUE(copy.Find("value")->FromString("7"));
    ASSERT_TRUE(copy.Find("note")->FromString("copy only"));
    EXPECT_EQ(Text(original.Find("value")->ToString()), "512");
    EXPECT_EQ(Text(original.Find("note")->ToString()), "");
    EXPECT_NE(copy.At(0), original.At(0));

    CoreParameters assigned;
    // The target already holds a field, so the assignment has to replace it, and its name must no
    // longer be found.
    ASSERT_TRUE(assigned.ParseLayout("double old"));
    assigned = copy;
    EXPECT_EQ(Fields(assigned), Fields(original));
    EXPECT_EQ(assigned.Find("old"), nullptr);
    EXPECT_EQ(Text(assigned.Find("value")->ToString()), "7");
    // An assignment that cleared its target first would empty its own source here. The reference
    // avoids the warning some compilers give for a plain self-assignment.
    CoreParameters& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned.GetCount(), 3u);
}

TEST(CoreParameters, ManyFieldsGrowTheArrayInOrder)
{
    CoreParameters set;
    // Each field ends in ";", which is valid because one trailing delimiter is allowed.
    std::string layout;
    for (int i = 0; i < 300; ++i)
        layout += "uint16 f" + std::to_string(i) + ";";
    ASSERT_TRUE(set.ParseLayout(wxString::FromUTF8(layout.c_str())));
    ASSERT_EQ(set.GetCount(), 300u);
    // Checking every name by position shows that no variable was lost or moved while the set grew.
    for (uint32_t i = 0; i < 300; ++i)
        ASSERT_EQ(Text(set.At(i)->GetName()), "f" + std::to_string(i));
    EXPECT_EQ(set.Find("f299"), set.At(299));
}

} // namespace
