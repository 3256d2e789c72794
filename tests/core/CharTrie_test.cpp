/*
 * Checks a prefix tree that maps C strings to untyped pointers, and a growable C string record.
 * The tree is driven both through its map class and through the static node functions, which take
 * the root as an argument. Where a lookup gives null both for a missing node and for a node
 * without a value, Child looks at the nodes themselves. The string tests follow text, length and
 * capacity from creation through growth and assignment to release.
 */
#include "core/CharTrie.h"
#include "core/CoreString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {
// Only the addresses serve as values, so the checks compare identity; the numbers are not read.
int a = 1, b = 2, c = 3, d = 4;

// Keys are bytes: a node's child is found by the unsigned value of its character.
const CharTrie* Child(const CharTrie* node, char key)
{
    return node->children[static_cast<unsigned char>(key)];
}
} // namespace

TEST(CharTrie, PrefixesShareNodesAndHoldNoValueOfTheirOwn)
{
    CharTrieMap map;
    EXPECT_EQ(map.Insert("uint8", &a), nullptr);
    EXPECT_EQ(map.Insert("uint16", &b), nullptr);
    EXPECT_EQ(map.Insert("uint", nullptr), nullptr);
    EXPECT_EQ(map.Find("uint8"), &a);
    EXPECT_EQ(map.Find("uint16"), &b);
    EXPECT_EQ(map.Find("uint"), nullptr);    // a prefix without a value
    EXPECT_EQ(map.Find("uint160"), nullptr); // longer than any key
    EXPECT_EQ(map.Find("UINT8"), nullptr);   // case-sensitive
    EXPECT_EQ(map.Find(nullptr), nullptr);
    // Both keys run through the one path u, i, n, t and part after it, so '8' below that path must
    // hold the first value.
    const CharTrie* u = Child(map.Root(), 'u');
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(Child(Child(Child(Child(u, 'i'), 'n'), 't'), '8')->value, &a);
}

TEST(CharTrie, InsertReplacesAndReturnsThePreviousValue)
{
    CharTrieMap map;
    bool ok = false;
    EXPECT_EQ(map.Insert("key", &a, &ok), nullptr);
    EXPECT_TRUE(ok);
    EXPECT_EQ(map.Insert("key", &b, &ok), &a);
    EXPECT_EQ(map.Find("key"), &b);
    EXPECT_EQ(map.Insert("key", nullptr), &b); // erasing keeps the nodes
    EXPECT_EQ(map.Find("key"), nullptr);
    // Find gives null for an erased key and for one never inserted alike, so only the node itself
    // shows that it stayed.
    EXPECT_NE(Child(map.Root(), 'k'), nullptr);
}

TEST(CharTrie, HighBytesAndTheEmptyKey)
{
    CharTrieMap map;
    // Where char is signed these bytes are negative, and 0xC3 must still index child 195. The
    // written '\0' ends the key, as a char array made from a list gets no terminator of its own.
    const char high[] = {'\xC3', '\xA9', '\xFF', '\0'};
    map.Insert(high, &a);
    map.Insert("", &b);
    EXPECT_EQ(map.Find(high), &a);
    EXPECT_EQ(map.Find(""), &b);
    EXPECT_NE(map.Root()->children[0xC3], nullptr);
}

TEST(CharTrie, ClearKeepsTheRootValueOnly)
{
    CharTrieMap map;
    map.Insert("", &a);
    map.Insert("x", &b);
    map.Insert("xy", &c);
    // The empty key's value sits on the root itself, which is why it outlives the children.
    map.ClearChildren();
    EXPECT_EQ(map.Find(""), &a);
    EXPECT_EQ(map.Find("x"), nullptr);
    EXPECT_EQ(map.Find("xy"), nullptr);
    map.Insert("x", &d);
    EXPECT_EQ(map.Find("x"), &d);
}

TEST(CharTrie, FullClearOfAMapLeavesItSafelyEmpty)
{
    CharTrieMap map;
    map.Insert("a", &a);
    map.Clear();
    EXPECT_EQ(map.Root(), nullptr);
    // Starts true so that the false below can only come from Insert, which refuses a map without a
    // root.
    bool ok = true;
    EXPECT_EQ(map.Insert("a", &b, &ok), nullptr);
    EXPECT_FALSE(ok);
    EXPECT_EQ(map.Find("a"), nullptr);
}

TEST(CharTrie, CloneSharesValuesAndVisitsInByteOrder)
{
    CharTrie* root = CharTrie::NewNode();
    // One node per character makes this branch 3000 levels deep.
    const std::string longKey(3000, 'k');
    CharTrie::Insert(root, "b", &b);
    CharTrie::Insert(root, "a", &a);
    CharTrie::Insert(root, "ab", &c);
    CharTrie::Insert(root, longKey.c_str(), &d);
    CharTrie::Insert(root, "", &a);

    CharTrie* copy = CharTrie::Clone(root);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(CharTrie::Find(copy, "a"), &a);
    EXPECT_EQ(CharTrie::Find(copy, "ab"), &c);
    EXPECT_EQ(CharTrie::Find(copy, longKey.c_str()), &d) << "long keys are cloned too";
    EXPECT_EQ(CharTrie::Find(copy, ""), nullptr) << "the empty key is not cloned";

    std::vector<void*> values;
    CharTrie::ForEachValue(root, [&](void* v) { values.push_back(v); });
    // A node's own value comes before its children, and children come by byte: "", "a", "ab", "b",
    // then the long key, whatever the order of insertion.
    EXPECT_EQ(values, (std::vector<void*>{&a, &a, &c, &b, &d}));
    CharTrie::FreeNode(copy);
    CharTrie::FreeNode(root);
}

TEST(CoreString, GrowthStepsAndCopies)
{
    CoreString s = CoreString::Create();
    EXPECT_EQ(s.capacity, 32);
    EXPECT_STREQ(s.text, "");
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(CoreString::AppendChar(&s, 'a'));
    // 30 characters and the NUL take 31 of the 32 bytes.
    EXPECT_EQ(s.capacity, 32);
    ASSERT_TRUE(CoreString::AppendChar(&s, 'b')); // length 30, capacity 32: grow first
    EXPECT_EQ(s.capacity, 64);
    EXPECT_EQ(s.length, 31);
    EXPECT_EQ(std::string(s.text), std::string(30, 'a') + "b");

    CoreString copy = CoreString::Clone(s);
    EXPECT_NE(copy.text, s.text);
    EXPECT_EQ(copy.capacity, 64);
    EXPECT_STREQ(copy.text, s.text);
    CoreString::Free(&copy);
    CoreString::Free(&s);
    EXPECT_EQ(s.text, nullptr);
    EXPECT_EQ(s.capacity, 0);
    EXPECT_FALSE(CoreString::AppendChar(nullptr, 'x'));
}

TEST(CoreString, AssignReallocatesOnlyWhenTheTextAndItsNulDoNotFit)
{
    struct Case
    {
        size_t length;
        int32_t capacityAfter;
    };
    // Each case starts from capacity 32. Growth here is to length + 1 exactly, not by doubling: 40
    // gives 41 and 32 gives 33, while 31 just fits and 5 does not shrink the buffer.
    for (const Case& c : {Case{40, 41}, Case{31, 32}, Case{32, 33}, Case{5, 32}}) {
        SCOPED_TRACE(c.length);
        CoreString s = CoreString::Create();
        const std::string text(c.length, 'x');
        CoreString::Assign(&s, text.c_str());
        EXPECT_EQ(s.capacity, c.capacityAfter);
        EXPECT_EQ(s.length, int32_t(c.length));
        EXPECT_EQ(std::string(s.text), text);
        CoreString::Free(&s);
    }
    CoreString star = CoreString::CreateStar();
    EXPECT_STREQ(star.text, "*");
    EXPECT_EQ(star.length, 1);
    EXPECT_EQ(star.capacity, 2);
    // The source is the record's own buffer, so it must not be released or cut short before it is
    // copied.
    CoreString::Assign(&star, star.text); // self-assignment is harmless
    EXPECT_STREQ(star.text, "*");
    CoreString::Free(&star);
}
