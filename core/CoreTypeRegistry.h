#pragma once
// The registry of value types: a process-wide CharTrie keyed by type name whose
// values are CoreTypeDescriptor records.
//
// Built-in types, in registration order (code 10 is the structure code; it has no
// descriptor and is not registered):
//   0 "void", 1 "bool", 2 "uint8", 3 "sint8", 4 "uint16", 5 "sint16", 6 "uint32",
//   7 "sint32", 8 "float", 9 "double", 11 "string", 12 "void *".
//
// Life: the registry exists from the first of wxCoreModule::OnInit or the first
// variable made (EnsureCoreTypeRegistry) until FreeCoreTypeRegistry (the module's
// OnExit). Variables must not be used after that, apart from being destroyed.
//
// Thread safety: every function here may be called from any thread; creation,
// lookups, registration and freeing are serialised by one lock.

#include <cstdint>

#include <wx/string.h>

struct CharTrie;

enum CoreTypeCode : int32_t
{
    CORE_TYPE_VOID = 0,
    CORE_TYPE_BOOL = 1,
    CORE_TYPE_UINT8 = 2,
    CORE_TYPE_SINT8 = 3,
    CORE_TYPE_UINT16 = 4,
    CORE_TYPE_SINT16 = 5,
    CORE_TYPE_UINT32 = 6,
    CORE_TYPE_SINT32 = 7,
    CORE_TYPE_FLOAT = 8,
    CORE_TYPE_DOUBLE = 9,
    CORE_TYPE_STRUCT = 10,
    CORE_TYPE_STRING = 11,
    CORE_TYPE_POINTER = 12,
};

struct CoreTypeDescriptor
{
    char* name = nullptr; // heap copy
    CoreTypeCode code = CORE_TYPE_VOID;
    char* description = nullptr; // heap copy
    uint32_t size = 0;           // bytes of one value ("string": sizeof(CoreString))

    // A heap descriptor with copies of the texts; null when out of memory.
    static CoreTypeDescriptor* Create(const char* name, CoreTypeCode code, const char* description,
                                      uint32_t size);
    static void Free(CoreTypeDescriptor* descriptor);
};

// Makes a new trie holding the built-in descriptors (a descriptor that cannot be
// allocated is skipped). The caller owns it; free it with FreeCoreTypeRegistryTrie.
CharTrie* CreateCoreTypeRegistry();
// Frees every descriptor of such a trie (root value first, then each subtree depth
// first in byte order), then every node.
void FreeCoreTypeRegistryTrie(CharTrie* root);

// The process-wide registry.
void EnsureCoreTypeRegistry();
void FreeCoreTypeRegistry();
bool CoreTypeRegistryExists();
// The descriptor registered under the name in the process-wide registry, or null.
const CoreTypeDescriptor* FindCoreType(const char* name);

// A reference to a registered descriptor; "void" when nothing else applies.
class CoreTypeHandle
{
public:
    // The "void" handle.
    CoreTypeHandle();
    // Registers the descriptor under its name (the registry takes ownership; a later
    // lookup of the name finds it). A null descriptor gives the "void" handle.
    explicit CoreTypeHandle(CoreTypeDescriptor* descriptor);

    // The type registered under the name; "void" for an unknown name.
    static CoreTypeHandle FromName(const wxString& name);

    // The type's name; empty without a descriptor.
    wxString GetName() const;
    CoreTypeCode GetCode() const;
    uint32_t GetSize() const;
    const CoreTypeDescriptor* GetDescriptor() const { return descriptor_; }

    bool operator==(const CoreTypeHandle& other) const { return descriptor_ == other.descriptor_; }
    bool operator!=(const CoreTypeHandle& other) const { return descriptor_ != other.descriptor_; }

private:
    struct Wrap
    {};
    CoreTypeHandle(Wrap, const CoreTypeDescriptor* descriptor) : descriptor_(descriptor) {}
    const CoreTypeDescriptor* descriptor_;
};
