#include "FileType.h"

#include <algorithm>

namespace fw {

namespace {

// Never destroyed: a file type held in a static of its own may withdraw its registration
// during the program's static destruction, in any order relative to this list.
std::vector<const FileType*>& Registry()
{
    static auto* registry = new std::vector<const FileType*>;
    return *registry;
}

}

FileType::~FileType()
{
    Withdraw();
}

void FileType::Withdraw()
{
    if (!m_registered)
        return;
    auto& registry = Registry();
    registry.erase(std::remove(registry.begin(), registry.end(), this), registry.end());
    m_registered = false;
}

void FileType::SetName(const String& name)
{
    if (m_name == name)
        return;
    Withdraw();
    m_name = name;
}

void FileType::SetExtensions(const String& extensions)
{
    if (m_extensions == extensions)
        return;
    Withdraw();
    m_extensions = extensions;
}

void FileType::SetMacType(const String& macType)
{
    if (m_macType == macType)
        return;
    Withdraw();
    m_macType = macType;
}

void FileType::SetMacCreator(const String& macCreator)
{
    if (m_macCreator == macCreator)
        return;
    Withdraw();
    m_macCreator = macCreator;
}

String FileType::Operator_Convert()
{
    if (!m_registered) {
        Registry().push_back(this);
        m_registered = true;
    }
    return m_name;
}

std::vector<String> FileType::Registered()
{
    std::vector<String> names;
    for (const FileType* type : Registry())
        names.push_back(type->Name());
    return names;
}

}
