#include "DbTypes.h"

bool IsIntegerType(TFieldType AType)
{
    switch (AType) {
    case TFieldType::ftSmallint: case TFieldType::ftInteger: case TFieldType::ftWord:
    case TFieldType::ftAutoInc: case TFieldType::ftLargeint: case TFieldType::ftLongWord:
    case TFieldType::ftShortint: case TFieldType::ftByte:
        return true;
    default:
        return false;
    }
}

bool IsFloatType(TFieldType AType)
{
    switch (AType) {
    case TFieldType::ftFloat: case TFieldType::ftCurrency: case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd: case TFieldType::ftExtended: case TFieldType::ftSingle:
        return true;
    default:
        return false;
    }
}

bool IsDateTimeType(TFieldType AType)
{
    switch (AType) {
    case TFieldType::ftDate: case TFieldType::ftTime: case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp: case TFieldType::ftOraTimeStamp: case TFieldType::ftTimeStampOffset:
        return true;
    default:
        return false;
    }
}
