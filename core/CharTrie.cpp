/*
 * Implements a byte trie in which a key's value sits on the node reached by following one child
 * per byte. Find and Insert walk the same path, but Insert creates the missing nodes on the way.
 * ForEachKey is the shared traversal: ForEachValue drops its key argument, and Clone feeds its
 * keys to Insert. CharTrieMap holds one root and frees it only while its owns flag is set.
 */
#include "core/CharTrie.h"

#include <new>
#include <vector>

CharTrie* CharTrie::NewNode()
{
    return new (std::nothrow) CharTrie;
}

void* CharTrie::Find(const CharTrie* root, const char* key)
{
    if (root == nullptr || key == nullptr)
        return nullptr;
    const CharTrie* node = root;
    for (const char* p = key; *p != '\0'; ++p) {
        // The cast maps bytes from 128 up to indices 128 to 255; where char is signed they would
        // index before the array.
        node = node->children[static_cast<unsigned char>(*p)];
        if (node == nullptr)
            return nullptr;
    }
    return node->value;
}

void* CharTrie::Insert(CharTrie* root, const char* key, void* value, bool* ok)
{
    if (ok != nullptr)
        *ok = false;
    if (root == nullptr || key == nullptr)
        return nullptr;
    CharTrie* node = root;
    for (const char* p = key; *p != '\0'; ++p) {
        CharTrie*& child = node->children[static_cast<unsigned char>(*p)];
        if (child == nullptr) {
            child = NewNode();
            // Nodes made before the failure stay linked without a value, so Find on them still
            // gives null and FreeNode still reaches them.
            if (child == nullptr)
                return nullptr;
        }
        node = child;
    }
    void* previous = node->value;
    node->value = value;
    if (ok != nullptr)
        *ok = true;
    return previous;
}

void CharTrie::FreeNode(CharTrie* node)
{
    if (node == nullptr)
        return;
    // Iterative, so long keys cannot exhaust the stack.
    std::vector<CharTrie*> pending{node};
    while (!pending.empty()) {
        CharTrie* current = pending.back();
        pending.pop_back();
        // The children are queued before the delete because only this node points to them.
        for (CharTrie* child : current->children)
            if (child != nullptr)
                pending.push_back(child);
        delete current;
    }
}

void CharTrie::Clear(CharTrie* root)
{
    if (root == nullptr)
        return;
    for (CharTrie*& child : root->children) {
        FreeNode(child);
        child = nullptr;
    }
}

void CharTrie::ForEachValue(const CharTrie* node, const std::function<void(void*)>& function)
{
    ForEachKey(node, [&function](const std::string&, void* value) { function(value); });
}

void CharTrie::ForEachKey(const CharTrie* root,
                          const std::function<void(const std::string&, void*)>& function)
{
    if (root == nullptr || !function)
        return;
    struct Frame
    {
        const CharTrie* node;
        int nextChild;
    };
    std::string key;
    std::vector<Frame> stack{{root, 0}};
    if (root->value != nullptr)
        function(key, root->value);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        // The key holds one byte for each frame above the root's, so popping a frame drops its
        // byte. The root's frame has none, hence the empty check.
        if (frame.nextChild == 256) {
            stack.pop_back();
            if (!key.empty())
                key.pop_back();
            continue;
        }
        const int byte = frame.nextChild++;
        const CharTrie* child = frame.node->children[byte];
        if (child == nullptr)
            continue;
        key.push_back(static_cast<char>(byte));
        if (child->value != nullptr)
            function(key, child->value);
        // This push may move the frames, so the frame reference must not be used after it.
        stack.push_back({child, 0});
    }
}

CharTrie* CharTrie::Clone(const CharTrie* root)
{
    CharTrie* copy = NewNode();
    if (copy == nullptr || root == nullptr)
        return copy;
    bool complete = true;
    ForEachKey(root, [&](const std::string& key, void* value) {
        // ForEachKey cannot be stopped early, so after a failed Insert the remaining keys are
        // skipped here and the partial copy is freed below.
        if (key.empty() || !complete)
            return;
        bool ok = false;
        Insert(copy, key.c_str(), value, &ok);
        complete = ok;
    });
    if (!complete) {
        FreeNode(copy);
        return nullptr;
    }
    return copy;
}

CharTrieMap::CharTrieMap() : owns(1), root(CharTrie::NewNode()) {}

CharTrieMap::~CharTrieMap()
{
    Clear();
}

void* CharTrieMap::Insert(const char* key, void* value, bool* ok)
{
    return CharTrie::Insert(root, key, value, ok);
}

void CharTrieMap::Clear()
{
    if (owns != 0 && root != nullptr)
        CharTrie::FreeNode(root);
    root = nullptr;
}
