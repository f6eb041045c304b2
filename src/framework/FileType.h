#pragma once

#include "String.h"

#include <vector>

namespace fw {

// A kind of document known to the framework. On Linux the registration is the
// framework's own bookkeeping and changes nothing on the desktop.
class FileType {
public:
    FileType() = default;
    // Destroying a registered type withdraws its registration.
    ~FileType();

    FileType(const FileType&) = delete;
    FileType& operator=(const FileType&) = delete;

    // A setter that changes a value first withdraws a registration made earlier.
    void SetName(const String&);
    void SetExtensions(const String&);
    void SetMacType(const String&);
    void SetMacCreator(const String&);
    const String& Name() const { return m_name; }
    const String& Extensions() const { return m_extensions; }
    const String& MacType() const { return m_macType; }
    const String& MacCreator() const { return m_macCreator; }

    // Registers the type, if it is not registered yet, and gives its name.
    String Operator_Convert();
    bool IsRegistered() const { return m_registered; }

    // The names of the registered types, in the order of registration.
    static std::vector<String> Registered();

private:
    void Withdraw();

    String m_name;
    String m_extensions;
    String m_macType;
    String m_macCreator;
    bool m_registered { false };
};

}
