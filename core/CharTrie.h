#pragma once
// CharTrie: a 256-way character trie mapping NUL-terminated byte keys to pointers.
// It never copies, owns or frees the values. Meant for small sets of short keys
// (type names, stream names, command names). Not thread safe.

#include <functional>
#include <string>

struct CharTrie
{
    void* value = nullptr;
    CharTrie* children[256] = {};

    // A node with no value and no children; null when out of memory.
    static CharTrie* NewNode();
    // The value stored under the key; null for a missing root, key or value.
    static void* Find(const CharTrie* root, const char* key);
    // Stores the value under the key and returns the previous one (null if none).
    // ok (when given) tells a successful store from a failed allocation, which
    // stores nothing.
    static void* Insert(CharTrie* root, const char* key, void* value, bool* ok = nullptr);
    // Frees every node below the root; the root and its value stay.
    static void Clear(CharTrie* root);
    // Frees the node and its whole subtree; values are not touched.
    static void FreeNode(CharTrie* node);
    // Visits the node, then its children in byte order, depth first, calling the
    // function with every non-null value.
    static void ForEachValue(const CharTrie* node, const std::function<void(void*)>& function);
    // Visits every key that has a value, with its value, in byte order.
    static void ForEachKey(const CharTrie* root,
                           const std::function<void(const std::string&, void*)>& function);
    // A new trie with every key that has a value (the empty key excepted) mapped to
    // the same value pointer; null when out of memory.
    static CharTrie* Clone(const CharTrie* root);
};

// A small owner of one trie root.
class CharTrieMap
{
public:
    CharTrieMap();
    ~CharTrieMap();
    CharTrieMap(const CharTrieMap&) = delete;
    CharTrieMap& operator=(const CharTrieMap&) = delete;

    void* Find(const char* key) const { return CharTrie::Find(root, key); }
    // Null root (after a full Clear) stores nothing and reports ok = false.
    void* Insert(const char* key, void* value, bool* ok = nullptr);
    // Removes every key but the empty one; the root stays.
    void ClearChildren() { CharTrie::Clear(root); }
    // When the map owns its nodes, frees all of them, root included; the root
    // pointer becomes null in every case.
    void Clear();

    CharTrie* Root() const { return root; }
    bool Owns() const { return owns != 0; }
    void SetOwns(bool value) { owns = value ? 1 : 0; }

private:
    int32_t owns;
    CharTrie* root;
};
