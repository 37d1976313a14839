#include "TFieldTypeStr.h"

#include "Exception.h"

const char* const TFieldTypeStr[TFieldTypeCount] = {
    "Unknown", "String", "Smallint", "Integer", "Word", "Boolean", "Float", "Currency", "BCD", "Date", "Time",
    "DateTime", "Bytes", "VarBytes", "AutoInc", "Blob", "Memo", "Graphic", "FmtMemo", "ParadoxOle", "DBaseOle",
    "TypedBinary", "Cursor", "FixedChar", "WideString", "Largeint", "ADT", "Array", "Reference", "DataSet",
    "OraBlob", "OraClob", "Variant", "Interface", "IDispatch", "Guid", "TimeStamp", "FMTBcd", "FixedWideChar",
    "WideMemo", "OraTimeStamp", "OraInterval", "LongWord", "Shortint", "Byte", "Extended", "Connection", "Params",
    "Stream", "TimeStampOffset", "Object", "Single",
};

static_assert(int(TFieldType::ftSingle) + 1 == TFieldTypeCount, "one name per field type");

QString FieldTypeName(TFieldType AType)
{
    const int index = int(AType);
    if (index < 0 || index >= TFieldTypeCount)
        throw ERangeError(QStringLiteral("Type de champ inconnu : %1").arg(index));
    return QString::fromLatin1(TFieldTypeStr[index]);
}
