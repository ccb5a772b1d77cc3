#pragma once

// Marker base for interfaces whose objects are destroyed through a base
// pointer: it gives them a virtual destructor.
class PolymorphicMix {
public:
    virtual ~PolymorphicMix() = default;

protected:
    PolymorphicMix() = default;
    PolymorphicMix(const PolymorphicMix&) = default;
    PolymorphicMix& operator=(const PolymorphicMix&) = default;
};
