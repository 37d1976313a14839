// Names of the field types, indexed by TFieldType: the enumeration name
// without its "ft" prefix ("Unknown", "String", ... "Single").
#pragma once
#include "DbTypes.h"

#include <QString>

inline constexpr int TFieldTypeCount = 52;
extern const char* const TFieldTypeStr[TFieldTypeCount];

// The name of AType; raises ERangeError for a value outside the table.
QString FieldTypeName(TFieldType AType);
