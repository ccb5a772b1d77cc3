#pragma once

#include <memory>

namespace FileSys {

// Names one kind of attached data. Kinds are told apart by the address of
// their key object, never by its text: declare each key once, as an inline
// constant beside its attribute class.
struct AttributeKey {
    const char* name;
};

// Per-object data that other layers attach to a tree object.
class IAttribute {
public:
    // A new copy of the same kind.
    virtual std::unique_ptr<IAttribute> Clone() const = 0;
    virtual ~IAttribute() = default;
};

} // namespace FileSys
