// Declaration helper of the plain data classes exchanged with the server: a
// public field F<name> (the JSON member <name>) with the accessors <name>()
// and Set<name>(v), the setter only storing the value.
#pragma once

#define DRAVO_FIELD_PROPERTY(Type, Name)                                  \
    Type F##Name{};                                                       \
    const Type& Name() const { return F##Name; }                          \
    void Set##Name(const Type& AValue) { F##Name = AValue; }
