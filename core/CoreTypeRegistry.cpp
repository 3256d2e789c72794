/*
 * Maps type names to descriptors in one process-wide trie, filled with the built-in types on first
 * use. One mutex guards the trie pointer and the list of replaced descriptors; helpers ending in
 * Locked expect the caller to hold it. A handle is a bare pointer to a descriptor: making one from
 * a name looks the descriptor up, while making one from a descriptor registers it. Replaced
 * descriptors are therefore kept until the registry is freed, and no handle may be used after
 * that.
 */
#include "core/CoreTypeRegistry.h"

#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "core/CharTrie.h"
#include "core/CoreString.h"
#include "core/wxCoreModule.h"

// Pulls the module's object into every program that uses the registry, so the
// toolkit finds the module when it starts.
__attribute__((used)) static const wxClassInfo* const kCoreModuleClass = wxCLASSINFO(wxCoreModule);

namespace {

struct BuiltInType
{
    // Key in the registry. "void *" contains a blank, at which layout texts are cut, so no layout
    // can name that type.
    const char* name;
    CoreTypeCode code;
    // In bytes. For "string" it covers the record and not the characters: 16 with 8-byte pointers
    // (4 + 4 + 8).
    uint32_t size;
    const char* description;
};

// Registration order matters only for what a failed allocation skips.
const BuiltInType kBuiltInTypes[] = {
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
    // A string value is a whole CoreString record; a pointer is as wide as the host's.
    {"string", CORE_TYPE_STRING, uint32_t(sizeof(CoreString)), "A basic varible length string"},
    {"void *", CORE_TYPE_POINTER, uint32_t(sizeof(void*)), "pointer"},
};

// The copy belongs to the descriptor, which releases it with delete[]; the caller's text need not
// outlive the call.
char* CopyText(const char* text)
{
    if (!text)
        return nullptr;
    const size_t length = std::strlen(text);
    char* copy = new (std::nothrow) char[length + 1];
    if (copy)
        std::memcpy(copy, text, length + 1);
    return copy;
}

std::mutex g_registryMutex;
CharTrie* g_registry = nullptr;
// Descriptors replaced by a later registration under the same name: handles may
// still point at them, so they live as long as the registry. Never destroyed, so
// a registry still alive at process exit stays reachable.
std::vector<CoreTypeDescriptor*>& RetiredDescriptors()
{
    static auto* retired = new std::vector<CoreTypeDescriptor*>;
    return *retired;
}

CharTrie* RegistryLocked()
{
    // After a failed creation the pointer stays null, so the next call tries again.
    if (!g_registry)
        g_registry = CreateCoreTypeRegistry();
    return g_registry;
}

const CoreTypeDescriptor* FindLocked(const char* name)
{
    return static_cast<const CoreTypeDescriptor*>(CharTrie::Find(RegistryLocked(), name));
}

} // namespace

CoreTypeDescriptor* CoreTypeDescriptor::Create(const char* name, CoreTypeCode code,
                                               const char* description, uint32_t size)
{
    if (!name)
        return nullptr;
    CoreTypeDescriptor* descriptor = new (std::nothrow) CoreTypeDescriptor;
    if (!descriptor)
        return nullptr;
    descriptor->name = CopyText(name);
    descriptor->description = CopyText(description ? description : "");
    descriptor->code = code;
    descriptor->size = size;
    // Both pointers are set before this test, so Free meets either a copy or null, and delete[]
    // accepts both.
    if (!descriptor->name || !descriptor->description) {
        Free(descriptor);
        return nullptr;
    }
    return descriptor;
}

void CoreTypeDescriptor::Free(CoreTypeDescriptor* descriptor)
{
    if (!descriptor)
        return;
    delete[] descriptor->name;
    delete[] descriptor->description;
    delete descriptor;
}

CharTrie* CreateCoreTypeRegistry()
{
    CharTrie* root = CharTrie::NewNode();
    if (!root)
        return nullptr;
    for (const BuiltInType& type : kBuiltInTypes) {
        CoreTypeDescriptor* descriptor =
            CoreTypeDescriptor::Create(type.name, type.code, type.description, type.size);
        // One failed entry does not stop the others, so a registry can exist without some built-in
        // type.
        if (!descriptor)
            continue;
        bool stored = false;
        CharTrie::Insert(root, descriptor->name, descriptor, &stored);
        if (!stored)
            CoreTypeDescriptor::Free(descriptor);
    }
    return root;
}

void FreeCoreTypeRegistryTrie(CharTrie* root)
{
    if (!root)
        return;
    // The values go before the nodes, because the trie is the way to reach them.
    CharTrie::ForEachValue(root, [](void* value) {
        CoreTypeDescriptor::Free(static_cast<CoreTypeDescriptor*>(value));
    });
    CharTrie::FreeNode(root);
}

void EnsureCoreTypeRegistry()
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    RegistryLocked();
}

void FreeCoreTypeRegistry()
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    FreeCoreTypeRegistryTrie(g_registry);
    // The next lookup builds a fresh registry holding the built-in types alone; types registered
    // through handles are gone.
    g_registry = nullptr;
    for (CoreTypeDescriptor* descriptor : RetiredDescriptors())
        CoreTypeDescriptor::Free(descriptor);
    RetiredDescriptors().clear();
}

bool CoreTypeRegistryExists()
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    // Reads the pointer directly, since RegistryLocked would create the very thing being asked
    // about.
    return g_registry != nullptr;
}

const CoreTypeDescriptor* FindCoreType(const char* name)
{
    if (!name)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_registryMutex);
    return FindLocked(name);
}

// FindCoreType takes the mutex, so a default handle must not be made while it is held.
CoreTypeHandle::CoreTypeHandle() : descriptor_(FindCoreType("void")) {}

CoreTypeHandle::CoreTypeHandle(CoreTypeDescriptor* descriptor) : descriptor_(nullptr)
{
    // Held to the end, so that other threads see lookup, insertion and retirement as one step. Use
    // FindLocked in here: FindCoreType would lock the same non-recursive mutex again.
    std::lock_guard<std::mutex> lock(g_registryMutex);
    if (!descriptor || !descriptor->name) {
        descriptor_ = FindLocked("void");
        return;
    }
    CharTrie* root = RegistryLocked();
    bool stored = false;
    void* previous = CharTrie::Insert(root, descriptor->name, descriptor, &stored);
    if (!stored) { // out of memory: the registry owns the descriptor, so drop it
        CoreTypeDescriptor::Free(descriptor);
        descriptor_ = FindLocked("void");
        return;
    }
    // Registering the current descriptor again returns it as its own predecessor; retiring it as
    // well would free it twice, from the trie and from the list.
    if (previous && previous != descriptor) {
        try {
            RetiredDescriptors().push_back(static_cast<CoreTypeDescriptor*>(previous));
        } catch (const std::bad_alloc&) {
            // Keep the old descriptor registered rather than lose track of it.
            CharTrie::Insert(root, descriptor->name, previous);
            // Its name was the key for putting the old one back, so it is freed only afterwards.
            CoreTypeDescriptor::Free(descriptor);
            descriptor_ = static_cast<const CoreTypeDescriptor*>(previous);
            return;
        }
    }
    descriptor_ = descriptor;
}

CoreTypeHandle CoreTypeHandle::FromName(const wxString& name)
{
    const wxScopedCharBuffer key = name.utf8_str();
    const CoreTypeDescriptor* descriptor = FindCoreType(key.data());
    // An unknown name yields the void handle, so the result alone does not tell it apart from
    // "void".
    return descriptor ? CoreTypeHandle(Wrap(), descriptor) : CoreTypeHandle();
}

wxString CoreTypeHandle::GetName() const
{
    // The descriptor is null when even "void" could not be found, for example after a failed
    // allocation; the getters then give an empty name, the void code and size 0.
    return descriptor_ ? wxString::FromUTF8(descriptor_->name) : wxString();
}

CoreTypeCode CoreTypeHandle::GetCode() const
{
    return descriptor_ ? descriptor_->code : CORE_TYPE_VOID;
}

uint32_t CoreTypeHandle::GetSize() const
{
    return descriptor_ ? descriptor_->size : 0;
}
