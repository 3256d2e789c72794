/*
 * Checks the named value type CoreVariable together with the type registry behind it and the
 * conversions between stored bytes and text. A type name is looked up in the registry, the
 * resulting type decides how a value is stored and converted, and FromString or SetData changes
 * what ToString prints. Refused input must leave the old value in place, so many checks look at
 * the return value and at the text afterwards. Other tests settle who owns the data: the variable
 * itself, or a caller whose memory it writes into.
 */
#include "core/CoreVariable.h"

#include <gtest/gtest.h>

#include <wx/module.h>

#include <cinttypes>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/CharTrie.h"
#include "core/CoreString.h"
#include "core/CoreValueText.h"
#include "core/wxCoreModule.h"

namespace {

// Makes an owning copy, because the buffer that utf8_str returns may not outlive the expression.
// Comparing UTF-8 bytes also keeps the results independent of the current locale.
std::string Text(const wxString& text)
{
    return std::string(text.utf8_str());
}

TEST(CoreTypeRegistry, HoldsTheTwelveTypesWithNamesCodesSizesAndDescriptions)
{
    // The string and pointer rows take their sizes from sizeof, so the table holds on 32-bit and
    // 64-bit builds. For a string this is the size of the CoreString itself, not of its text.
    struct Row
    {
        const char* name;
        CoreTypeCode code;
        uint32_t size;
        const char* description;
    } const rows[] = {
        {"void", CORE_TYPE_VOID, 0, "No type"},
        {"bool", CORE_TYPE_BOOL, 1, "boolean value"},
        {"uint8", CORE_TYPE_UINT8, 1, "8 bit integer"},
        {"sint8", CORE_TYPE_SINT8, 1, "signed 8 bit integer"},
        {"uint16", CORE_TYPE_UINT16, 2, "16 bit integer"},
        {"sint16", CORE_TYPE_SINT16, 2, "signed 16 bit integer"},
        {"uint32", CORE_TYPE_UINT32, 4, "32 bit integer"},
        {"sint32", CORE_TYPE_SINT32, 4, "signed 32 bit integer"},
        {"float", CORE_TYPE_FLOAT, 4, "32 bit float"},
        {"double", CORE_TYPE_DOUBLE, 8, "64 bit float"},
        {"string", CORE_TYPE_STRING, uint32_t(sizeof(CoreString)), "A basic varible length string"},
        {"void *", CORE_TYPE_POINTER, uint32_t(sizeof(void*)), "pointer"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CoreTypeDescriptor* descriptor = FindCoreType(row.name);
        // Stops the test here on a failed lookup, since the following lines read through the
        // pointer.
        ASSERT_NE(descriptor, nullptr);
        EXPECT_STREQ(descriptor->name, row.name);
        EXPECT_EQ(descriptor->code, row.code);
        EXPECT_EQ(descriptor->size, row.size);
        EXPECT_STREQ(descriptor->description, row.description);
        const CoreTypeHandle handle = CoreTypeHandle::FromName(row.name);
        EXPECT_EQ(Text(handle.GetName()), row.name);
        EXPECT_EQ(handle.GetCode(), row.code);
    }
    // The structure code has no descriptor; names are exact and case-sensitive.
    EXPECT_EQ(FindCoreType("struct"), nullptr);
    EXPECT_EQ(FindCoreType("UINT8"), nullptr);
    EXPECT_EQ(FindCoreType("uint"), nullptr);
    // A lookup through the handle does not fail as FindCoreType does: an unregistered name gives
    // the void type, so a caller who must notice a wrong name needs FindCoreType.
    EXPECT_EQ(Text(CoreTypeHandle::FromName("int").GetName()), "void");
    EXPECT_EQ(Text(CoreTypeHandle().GetName()), "void");
}

TEST(CoreTypeRegistry, PrivateTrieIsBuiltAndFreedWhole)
{
    // Counts on a registry of its own, so types that other tests register by name cannot change
    // the expected twelve.
    CharTrie* registry = CreateCoreTypeRegistry();
    ASSERT_NE(registry, nullptr);
    int count = 0;
    CharTrie::ForEachValue(registry, [&](void*) { ++count; });
    EXPECT_EQ(count, 12);
    FreeCoreTypeRegistryTrie(registry); // ASan reports what it would leak
}

TEST(CoreTypeRegistry, HandleFromDescriptorRegistersItUnderItsName)
{
    // The name is not one of the twelve built-in ones, so adding it does not disturb lookups of
    // those types.
    CoreTypeHandle added(CoreTypeDescriptor::Create("test pair", CORE_TYPE_STRUCT, "two words", 8));
    EXPECT_EQ(Text(added.GetName()), "test pair");
    EXPECT_EQ(CoreTypeHandle::FromName("test pair"), added);
    // A later registration under the same name wins; the first stays valid.
    CoreTypeHandle replaced(CoreTypeDescriptor::Create("test pair", CORE_TYPE_STRUCT, "again", 16));
    // The two descriptors differ in size, 8 against 16, which shows which of them a handle refers
    // to: the name now leads to the second, while the older handle still reads the first.
    EXPECT_EQ(CoreTypeHandle::FromName("test pair").GetSize(), 16u);
    EXPECT_EQ(added.GetSize(), 8u);
    EXPECT_EQ(Text(CoreTypeHandle(nullptr).GetName()), "void");
}

TEST(CoreTypeRegistry, ModuleIsKnownToTheToolkit)
{
    // The toolkit finds a class by its text name through its run-time class information, which is
    // also how it discovers modules to initialise.
    const wxClassInfo* info = wxClassInfo::FindClass("wxCoreModule");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->IsKindOf(wxCLASSINFO(wxModule)));
    wxCoreModule module;
    // Calls OnInit directly instead of relying on the toolkit's start-up, and then requires the
    // registry to be there.
    EXPECT_TRUE(module.OnInit());
    EXPECT_TRUE(CoreTypeRegistryExists());
}

// One conversion: a variable of `type` holding `preset` is given `text`.
struct ConversionCase
{
    // Must be a registered type name, or the variable gets no record and the case stops at
    // HasRecord.
    const char* type;
    const char* preset; // value before the conversion (null: the zeroed value)
    // Written as UTF-8 bytes, and converted as such before it reaches the variable.
    const char* text;
    bool accepted;
    const char* printed; // ToString afterwards
};

// Gives each case a fresh variable, so no value carries over. A refused text has to return false
// and keep the preset: uint8 holding 7 is given 300, refuses it and still prints 7.
TEST(CoreVariableText, ConversionsPerTypeIncludingLimitsAndGarbage)
{
    // Integers allow leading blanks and a plus sign, but nothing after the digits. A bool stores
    // any number that fits in a byte, yet prints "true" for 1 alone, and an unknown word such as
    // "yes" is accepted as false. A uint32 prints as signed, so 2147483648 appears as 2147483648 -
    // 4294967296 = -2147483648, and -1 must be accepted to read such texts back. Reals take plain
    // decimal forms and refuse what would overflow or underflow the type, such as 1e39 for a float
    // or 1e-400 for a double.
    const ConversionCase cases[] = {
        {"bool", nullptr, "true", true, "true"},
        {"bool", "true", "TRUE", true, "false"}, // case-sensitive word
        {"bool", nullptr, "1", true, "true"},
        {"bool", "true", "0", true, "false"},
        {"bool", nullptr, "2", true, "false"}, // stores 2, which is not "true"
        {"bool", "true", "yes", true, "false"},
        {"bool", "true", "256", false, "true"},
        {"bool", "true", "-1", false, "true"},
        {"uint8", "7", "255", true, "255"},
        {"uint8", "7", " +12", true, "12"},
        {"uint8", "7", "300", false, "7"}, // no silent truncation to 44
        {"uint8", "7", "-1", false, "7"},
        {"uint8", "7", "12 ", false, "7"},
        {"uint8", "7", "12abc", false, "7"},
        {"uint8", "7", "0x10", false, "7"},
        {"uint8", "7", "", false, "7"},
        {"uint8", "7", "-", false, "7"},
        {"sint8", "7", "-128", true, "-128"},
        {"sint8", "7", "128", false, "7"},
        {"sint8", "7", "-129", false, "7"},
        {"uint16", "7", "65535", true, "65535"},
        {"uint16", "7", "65536", false, "7"},
        {"sint16", "7", "-32768", true, "-32768"},
        {"sint16", "7", "32768", false, "7"},
        {"uint32", "7", "4294967295", true, "-1"}, // printed as signed
        {"uint32", "7", "2147483648", true, "-2147483648"},
        {"uint32", "7", "-1", true, "-1"}, // its own printed form reads back
        {"uint32", "7", "4294967296", false, "7"},
        {"uint32", "7", "-2147483649", false, "7"},
        {"sint32", "7", "2147483647", true, "2147483647"},
        {"sint32", "7", "-2147483648", true, "-2147483648"},
        {"sint32", "7", "2147483648", false, "7"},
        {"sint32", "7", "99999999999999999999999", false, "7"},
        {"sint32", "7", "1.0", false, "7"},
        {"float", nullptr, "0.1", true, "1.000000e-001"},
        {"float", nullptr, "1.5", true, "1.500000e+000"},
        {"float", nullptr, "\t2.5e-3", true, "2.500000e-003"},
        {"float", nullptr, "-.5", true, "-5.000000e-001"},
        {"float", "2", "1e39", false, "2.000000e+000"}, // beyond float
        {"float", "2", "inf", false, "2.000000e+000"},
        {"float", "2", "nan", false, "2.000000e+000"},
        {"float", "2", "1.5x", false, "2.000000e+000"},
        {"float", "2", "1,5", false, "2.000000e+000"},
        {"float", "2", "e5", false, "2.000000e+000"},
        {"float", "2", "1e", false, "2.000000e+000"},
        {"double", nullptr, "12", true, "1.200000e+001"},
        {"double", nullptr, "+1e300", true, "1.000000e+300"},
        {"double", nullptr, "1.2345678e-100", true, "1.234568e-100"},
        {"double", "2", "1e400", false, "2.000000e+000"},
        {"double", "2", "1e-400", false, "2.000000e+000"},
        {"double", "2", "0x1p3", false, "2.000000e+000"},
        {"double", "2", "", false, "2.000000e+000"},
        {"string", nullptr, "hello; world", true, "hello; world"},
        {"string", "old", "", true, ""},
        {"string", nullptr, "0123456789012345678901234567890123456789", true,
         "0123456789012345678901234567890123456789"},
        {"string", nullptr,
         "gr\xc3\xbc\xc3\x9f"
         "e",
         true,
         "gr\xc3\xbc\xc3\x9f"
         "e"},
        {"void", nullptr, "5", false, "NULL"},
        {"void *", nullptr, "5", false, "0x0"},
    };
    for (const ConversionCase& c : cases) {
        // All cases fail on the same source lines, so the trace has to tell which type and text
        // were being tried.
        SCOPED_TRACE(std::string(c.type) + " <- \"" + c.text + "\"");
        CoreVariable variable("field", c.type);
        ASSERT_TRUE(variable.HasRecord());
        // The preset goes through FromString too, so it must itself be acceptable for the type. It
        // is chosen to differ from the expected result where a change matters: "yes" has to turn
        // true into false.
        if (c.preset) {
            ASSERT_TRUE(variable.FromString(c.preset));
        }
        // The explicit UTF-8 conversion matters for the non-ASCII string case, whose bytes could
        // be misread under another locale encoding.
        EXPECT_EQ(variable.FromString(wxString::FromUTF8(c.text)), c.accepted);
        EXPECT_EQ(Text(variable.ToString()), c.printed);
    }
}

TEST(CoreVariableText, StoredBytesBehindTheTexts)
{
    CoreVariable flag("flag", "bool");
    ASSERT_TRUE(flag.FromString("2"));
    // The text "false" does not prove a zero byte: code that reads the data directly sees 2 here.
    EXPECT_EQ(*static_cast<const uint8_t*>(flag.GetData()), 2);

    CoreVariable big("big", "uint32");
    const uint32_t all = 4294967295u;
    ASSERT_TRUE(big.SetData(&all));
    EXPECT_EQ(Text(big.ToString()), "-1");
    // Feeds the printed form back in. The text "-1" must restore all 32 bits, otherwise writing a
    // large uint32 out and reading it in would lose the value.
    ASSERT_TRUE(big.FromString(big.ToString()));
    EXPECT_EQ(*static_cast<const uint32_t*>(big.GetData()), all);

    CoreVariable narrow("narrow", "float");
    ASSERT_TRUE(narrow.FromString("0.1"));
    // Compares with 0.1f, the nearest float. The double 0.1 is a different number and would not
    // compare equal.
    EXPECT_EQ(*static_cast<const float*>(narrow.GetData()), 0.1f);

    int marker = 0;
    void* pointer = &marker;
    CoreVariable address("address", "void *");
    // The value of this type is the pointer itself, so SetData is given the address of the pointer
    // variable, not the address it holds.
    ASSERT_TRUE(address.SetData(&pointer));
    char expected[32];
    // Builds the expected text with a lower-case prefix, upper-case digits and no zero padding. A
    // 64-bit address needs at most 2 + 16 + 1 = 19 of the 32 characters.
    std::snprintf(expected, sizeof expected, "0x%" PRIXPTR, reinterpret_cast<uintptr_t>(pointer));
    EXPECT_EQ(Text(address.ToString()), expected);
}

// C's own exponent format guarantees just two digits, so 1.5 commonly comes out as 1.500000e+00.
// The stored form pads this to three, and leaves an exponent such as 300 as it is.
TEST(CoreValueText, ExponentHasAtLeastThreeDigits)
{
    EXPECT_EQ(CoreValueText::FormatExponent(1.5), "1.500000e+000");
    EXPECT_EQ(CoreValueText::FormatExponent(0.0), "0.000000e+000");
    EXPECT_EQ(CoreValueText::FormatExponent(-2.5e-7), "-2.500000e-007");
    EXPECT_EQ(CoreValueText::FormatExponent(1e300), "1.000000e+300");
    // With six decimals the mantissa rounds up to 10.000000, so the carry must move into the
    // exponent and give 1.000000e+001.
    EXPECT_EQ(CoreValueText::FormatExponent(9.9999996), "1.000000e+001"); // rounds
    double parsed = 0;
    ASSERT_TRUE(CoreValueText::ParseReal("1.500000e+00", &parsed)); // any exponent width
    EXPECT_EQ(parsed, 1.5);
}

TEST(CoreVariable, WithoutRecordReportsUnknownAndIgnoresValues)
{
    // "int" is not a registered name, so the constructor leaves the variable without a record. The
    // getters must then return placeholder texts and the setters must return false.
    CoreVariable unknown("x", "int");
    EXPECT_FALSE(unknown.HasRecord());
    EXPECT_EQ(Text(unknown.GetName()), "Unknown");
    EXPECT_EQ(Text(unknown.GetTypeName()), "Unknown");
    EXPECT_EQ(Text(unknown.GetDescription()), "NULL");
    EXPECT_EQ(Text(unknown.ToString()), "NULL");
    EXPECT_EQ(Text(unknown.GetType().GetName()), "void");
    EXPECT_FALSE(unknown.FromString("5"));
    const int value = 5;
    EXPECT_FALSE(unknown.SetData(&value));
    EXPECT_FALSE(unknown.SetName("y"));

    CoreVariable copy(unknown);
    EXPECT_FALSE(copy.HasRecord());
    CoreVariable assigned("z", "uint8");
    // Assigning from a variable without a record also drops the uint8 record that the target had
    // before.
    assigned = unknown;
    EXPECT_FALSE(assigned.HasRecord());
    EXPECT_EQ(Text(assigned.GetTypeName()), "Unknown");
}

TEST(CoreVariable, DefaultIsVoidNamedNull)
{
    // Unlike a variable with an unknown type, a default one does have a record. Its type is void,
    // so there is no buffer and GetData gives null.
    CoreVariable variable;
    ASSERT_TRUE(variable.HasRecord());
    EXPECT_EQ(Text(variable.GetName()), "NULL");
    EXPECT_EQ(Text(variable.GetTypeName()), "void");
    EXPECT_EQ(variable.GetTypeCode(), CORE_TYPE_VOID);
    EXPECT_EQ(Text(variable.ToString()), "NULL");
    EXPECT_EQ(Text(variable.GetDescription()), "");
    EXPECT_EQ(variable.GetData(), nullptr);
    EXPECT_FALSE(variable.FromString("1")); // nowhere to store it

    int external = 3; // without a buffer the variable refers to the caller's value
    // SetData keeps the pointer here instead of copying, so the caller's value has to stay alive
    // as long as the variable may use it.
    EXPECT_TRUE(variable.SetData(&external));
    EXPECT_EQ(variable.GetData(), &external);
    EXPECT_FALSE(variable.OwnsData());
    EXPECT_EQ(Text(variable.ToString()), "NULL");
}

TEST(CoreVariable, CopiesAreDeepAndSelfAssignmentIsSafe)
{
    CoreVariable first("label", "string");
    ASSERT_TRUE(first.FromString("first text"));
    ASSERT_TRUE(first.SetDescription("a label"));

    CoreVariable copy(first);
    // Changing the copy would show through in the first variable if the two shared one string
    // buffer.
    ASSERT_TRUE(copy.FromString("changed"));
    EXPECT_EQ(Text(first.ToString()), "first text");
    EXPECT_EQ(Text(copy.ToString()), "changed");
    EXPECT_EQ(Text(copy.GetDescription()), "a label");
    EXPECT_NE(copy.GetData(), first.GetData());

    CoreVariable assigned("other", "double");
    // The target takes over type, name and value together: its double is replaced by a string, not
    // converted.
    assigned = first;
    EXPECT_EQ(Text(assigned.GetTypeName()), "string");
    EXPECT_EQ(Text(assigned.GetName()), "label");
    EXPECT_EQ(Text(assigned.ToString()), "first text");

    // The reference keeps compilers from warning about a plain self-assignment. An assignment that
    // released its old record before copying from the source would lose the text here.
    CoreVariable& self = assigned;
    assigned = self;
    EXPECT_EQ(Text(assigned.ToString()), "first text");

    // Checks the target alone, since the variable moved from is not used again.
    CoreVariable moved(std::move(assigned));
    EXPECT_EQ(Text(moved.ToString()), "first text");
}

TEST(CoreVariable, SetDataOnStringCopiesTheTextNotTheRecord)
{
    CoreVariable label("label", "string");
    {
        // The inner scope frees the source before the text is read. Had the variable copied just
        // the CoreString structure, it would now point into freed memory.
        CoreString source = CoreString::Create();
        CoreString::Assign(&source, "from the caller");
        ASSERT_TRUE(label.SetData(&source));
        CoreString::Free(&source); // the variable must not share this buffer
    }
    EXPECT_EQ(Text(label.ToString()), "from the caller");
    EXPECT_FALSE(label.SetData(nullptr));
}

TEST(CoreVariable, AdoptedDataIsWrittenInPlaceAndCopiesOwnTheirValue)
{
    uint16_t external = 5;
    CoreVariable adopted("count", "uint16", &external);
    EXPECT_FALSE(adopted.OwnsData());
    // The variable was given the address of external, so a successful conversion must appear there
    // at once.
    ASSERT_TRUE(adopted.FromString("1234"));
    EXPECT_EQ(external, 1234);
    const uint16_t next = 42;
    // With storage already attached, SetData copies the value into it. This differs from the
    // default void variable, which takes over the pointer.
    ASSERT_TRUE(adopted.SetData(&next));
    EXPECT_EQ(external, 42);

    // A copy of an adopting variable gets storage of its own, so writing 7 to it leaves the
    // caller's 42 alone.
    CoreVariable copy(adopted);
    EXPECT_TRUE(copy.OwnsData());
    ASSERT_TRUE(copy.FromString("7"));
    EXPECT_EQ(external, 42);
    EXPECT_EQ(Text(copy.ToString()), "7");
}

TEST(CoreVariable, NameAndDescriptionCanBeReplaced)
{
    CoreVariable variable("gain", "uint8");
    ASSERT_TRUE(variable.SetName("prefix.gain"));
    EXPECT_EQ(Text(variable.GetName()), "prefix.gain");
    ASSERT_TRUE(variable.SetDescription("amplifier"));
    EXPECT_EQ(Text(variable.GetDescription()), "amplifier");
    // The size is that of the uint8 value and does not depend on the name or description.
    EXPECT_EQ(variable.GetSize(), 1u);
}

TEST(CoreVariable, LimitsAreCopiedAndEnforced)
{
    CoreVariableLimits limits;
    limits.hasMinimum = 1;
    limits.minimum = 10;
    limits.hasMaximum = 1;
    limits.maximum = 20;
    CoreVariable bounded("bounded", "sint32", nullptr, &limits);
    limits.maximum = 1000; // the variable keeps its own copy
    // The range is 10 to 20, so 15 is stored, while 9 and 21 each fall one step outside it and are
    // refused.
    EXPECT_TRUE(bounded.FromString("15"));
    EXPECT_FALSE(bounded.FromString("9"));
    EXPECT_FALSE(bounded.FromString("21"));
    const int32_t tooBig = 500;
    // Values set as raw data go through the same limits as text, so 500 cannot get past them this
    // way.
    EXPECT_FALSE(bounded.SetData(&tooBig));
    EXPECT_EQ(Text(bounded.ToString()), "15");

    CoreVariable copy(bounded);
    ASSERT_NE(copy.GetLimits(), nullptr);
    EXPECT_EQ(copy.GetLimits()->maximum, 20);
    // The copy has to enforce the limits too, not just report them.
    EXPECT_FALSE(copy.FromString("21"));

    CoreVariableLimits words;
    words.maximumLength = 5;
    // Both rules apply together: "other" has five letters but is not in the list, and "medium" is
    // in the list but has six letters.
    words.allowedValues = {"low", "high", "medium"};
    CoreVariable choice("choice", "string", nullptr, &words);
    EXPECT_TRUE(choice.FromString("high"));
    EXPECT_FALSE(choice.FromString("other"));
    EXPECT_FALSE(choice.FromString("medium")); // longer than 5
    EXPECT_EQ(Text(choice.ToString()), "high");
    // Nothing here sets defaultText, so this is the value that a new limits object starts with.
    EXPECT_EQ(choice.GetLimits()->defaultText, "*");
}

TEST(CoreVariableRecordOps, MissingArgumentsAreRefused)
{
    // This function takes the type first and the name second, the reverse of the CoreVariable
    // constructor. Swapping them gives an unknown type and so a null result.
    EXPECT_EQ(NewCoreVariableRecord(nullptr, "a", nullptr, nullptr), nullptr);
    EXPECT_EQ(NewCoreVariableRecord("uint8", nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(NewCoreVariableRecord("int", "a", nullptr, nullptr), nullptr);
    EXPECT_EQ(CloneCoreVariableRecord(nullptr), nullptr);
    EXPECT_FALSE(SetCoreVariableRecordName(nullptr, "a"));
    EXPECT_FALSE(SetCoreVariableRecordValue(nullptr, "a"));
    FreeCoreVariableRecord(nullptr);

    CoreVariableRecord* record = NewCoreVariableRecord("double", "a", nullptr, nullptr);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->ownsData);
    EXPECT_EQ(*static_cast<double*>(record->data), 0.0);
    EXPECT_FALSE(SetCoreVariableRecordName(record, nullptr));
    // A null description is accepted and becomes empty, whereas a null name is refused.
    EXPECT_TRUE(SetCoreVariableRecordDescription(record, nullptr));
    EXPECT_EQ(record->description, "");
    // The record was created without a CoreVariable around it, so the test has to free it itself.
    FreeCoreVariableRecord(record);
}

} // namespace

// The GUI toolkit may set a user locale with a decimal comma; stored texts and
// their parsing must not follow it.
TEST(CoreVariableText, TextFormsIgnoreADecimalCommaLocale)
{
    // Copies the name into a string, because a later setlocale call may overwrite the buffer it
    // returns.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // A failed setlocale changes nothing, so the early skip has no locale to restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE.UTF-8 locale";
    CoreVariable gain("gain", "double");
    const bool parsed = gain.FromString("1.5");
    const std::string printed = Text(gain.ToString());
    const bool commaRejected = !gain.FromString("2,5");
    // Restores the locale before the first check, so neither a failure nor its output happens
    // under the comma locale. The results were kept in locals for this reason.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_TRUE(parsed);
    EXPECT_EQ("1.500000e+000", printed);
    EXPECT_TRUE(commaRejected);
}
