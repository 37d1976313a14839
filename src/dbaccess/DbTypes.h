// Enumerations shared by the fields, parameters and datasets of the
// database-access layer.
#pragma once

// Data type of a field or a parameter. The order is fixed: tables of type
// names are indexed by it. ftUnknown marks a parameter whose type is not set.
enum class TFieldType {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat,
    ftCurrency, ftBCD, ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes,
    ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle,
    ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT,
    ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant,
    ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd, ftFixedWideChar,
    ftWideMemo, ftOraTimeStamp, ftOraInterval, ftLongWord, ftShortint, ftByte,
    ftExtended, ftConnection, ftParams, ftStream, ftTimeStampOffset, ftObject,
    ftSingle
};

// State of a dataset. The layer uses the first four; the others complete the
// list so that state names can be tabled by ordinal.
enum class TDbDataSetState {
    dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter,
    dsNewValue, dsOldValue, dsCurValue, dsBlockRead, dsInternalCalc, dsOpening
};

// Which reading a type calls for.
bool IsIntegerType(TFieldType AType);   // ftSmallint, ftInteger, ftWord, ftAutoInc, ftLargeint, ftLongWord, ftShortint, ftByte
bool IsFloatType(TFieldType AType);     // ftFloat, ftCurrency, ftBCD, ftFMTBcd, ftExtended, ftSingle
bool IsDateTimeType(TFieldType AType);  // ftDate, ftTime, ftDateTime, ftTimeStamp, ftOraTimeStamp, ftTimeStampOffset
