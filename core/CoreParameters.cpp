/*
 * Keeps typed variables in order of addition, finds them by name, and builds them from a textual
 * layout. The array holds the owned objects; the name index and the current pointer only refer to
 * them, so adding and clearing must keep all three in step. Parsing cuts the text into tokens and
 * builds a temporary list, and the set is touched only once that whole list exists. Copying uses
 * the same adding step, which rebuilds the index for the new objects.
 */
#include "core/CoreParameters.h"

#include <memory>
#include <vector>

#include "core/CoreVariable.h"

namespace {

// Makes the byte string used as index key, so storing and finding must both go through it. The
// buffer stays in a local because data() points into it.
std::string ToUtf8(const wxString& text)
{
    const wxScopedCharBuffer buffer = text.utf8_str();
    return std::string(buffer.data(), buffer.length());
}

bool IsLayoutDelimiter(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';';
}

struct LayoutToken
{
    std::string text;
    size_t position; // of its first character, for the error text
};

// Every delimiter ends a token (so two in a row end an empty one); a delimiter
// at the very end starts no further token.
std::vector<LayoutToken> CutLayout(const std::string& layout)
{
    std::vector<LayoutToken> tokens;
    size_t start = 0;
    for (size_t i = 0; i < layout.size(); ++i) {
        if (!IsLayoutDelimiter(layout[i]))
            continue;
        tokens.push_back({layout.substr(start, i - start), start});
        start = i + 1;
    }
    // "uint8 a;" has size 8 and leaves start at 8, so nothing is added; without the ";" start
    // stays at 6 and "a" is added here.
    if (start < layout.size())
        tokens.push_back({layout.substr(start), start});
    return tokens;
}

wxString LayoutError(const std::string& layout, const wxString& problem)
{
    return wxString::Format("Layout \"%s\": %s", wxString::FromUTF8(layout.c_str()), problem);
}

using VariableList = std::vector<std::unique_ptr<CoreVariable>>;

// Makes the layout's variables, all or none.
bool BuildLayout(const wxString& layoutText, VariableList* variables, wxString* error)
{
    const std::string layout = ToUtf8(layoutText);
    const std::vector<LayoutToken> tokens = CutLayout(layout);
    auto fail = [&](const wxString& problem) {
        if (error)
            *error = LayoutError(layout, problem);
        // Variables built before the failing field are destroyed here, which keeps the result all
        // or none.
        variables->clear();
        return false;
    };
    // Checked before pairing, since an empty token would shift the types and names after it: two
    // blanks after "uint8" put an empty token at position 6, reported as character 7.
    for (const LayoutToken& token : tokens)
        if (token.text.empty())
            return fail(wxString::Format("empty field at character %u (one delimiter "
                                         "between type and name, and between fields)",
                                         unsigned(token.position + 1)));
    // An even count keeps tokens[i + 1] below in range; zero tokens pass and give an empty list.
    if (tokens.size() % 2 != 0)
        return fail(wxString::Format("type \"%s\" has no field name",
                                     wxString::FromUTF8(tokens.back().text.c_str())));
    for (size_t i = 0; i < tokens.size(); i += 2) {
        const wxString type = wxString::FromUTF8(tokens[i].text.c_str());
        const wxString name = wxString::FromUTF8(tokens[i + 1].text.c_str());
        auto variable = std::make_unique<CoreVariable>(name, type);
        if (!variable->HasRecord())
            return fail(wxString::Format("unknown type \"%s\" for field \"%s\"", type, name));
        variables->push_back(std::move(variable));
    }
    return true;
}

} // namespace

CoreParameters::~CoreParameters()
{
    Clear();
}

CoreParameters::CoreParameters(const CoreParameters& other)
{
    CopyFrom(other);
}

CoreParameters& CoreParameters::operator=(const CoreParameters& other)
{
    // Clear would delete the source's variables before they could be copied.
    if (this == &other)
        return *this;
    // The old contents go first, so an exception while copying leaves this set empty.
    Clear();
    CopyFrom(other);
    return *this;
}

void CoreParameters::CopyFrom(const CoreParameters& other)
{
    try {
        for (uint32_t i = 0; i < other.GetCount(); ++i) {
            const CoreVariable* variable = other.At(i);
            if (variable)
                Add(new CoreVariable(*variable));
        }
    } catch (...) {
        Clear(); // a half-made copy: the copy constructor's caller never destroys it
        throw;
    }
}

void CoreParameters::Add(CoreVariable* variable)
{
    if (!variable)
        return;
    // A failed append shows only as an unchanged count. The index and current pointer are set
    // after that test, so they never refer to the variable deleted there.
    const uint32_t countBefore = variables_.GetCount();
    variables_.Append(variable);
    if (variables_.GetCount() == countBefore) {
        delete variable; // the array could not grow; the set owns it either way
        return;
    }
    current_ = variable;
    names_[ToUtf8(variable->GetName())] = variable;
}

CoreVariable* CoreParameters::Find(const wxString& name) const
{
    const auto entry = names_.find(ToUtf8(name));
    return entry == names_.end() ? nullptr : entry->second;
}

CoreVariable* CoreParameters::At(uint32_t index) const
{
    return index < variables_.GetCount() ? variables_.Get(index) : nullptr;
}

void CoreParameters::Clear()
{
    for (uint32_t i = 0; i < variables_.GetCount(); ++i)
        delete variables_.Get(i);
    variables_.Clear();
    names_.clear();
    current_ = nullptr;
}

bool CoreParameters::ParseLayout(const wxString& layout, wxString* error)
{
    VariableList variables;
    if (!BuildLayout(layout, &variables, error))
        return false;
    for (auto& variable : variables)
        Add(variable.release());
    return true;
}

bool CoreParameters::IsValidLayout(const wxString& layout, wxString* error)
{
    // Builds real variables and lets the list destroy them, so the check applies the same rules as
    // ParseLayout.
    VariableList variables;
    return BuildLayout(layout, &variables, error);
}
