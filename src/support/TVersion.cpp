/*
 * Reads the version details of a program file from an ELF section named ".dravo_version" and fills
 * the TVersion fields from it. TBoundedFile keeps every read inside the file, ReadElfSection walks
 * the ELF header, the section table and the section-name table to find the section's bytes, and
 * ParsePayload turns those bytes into key=value pairs. GetVersionInfos clears every field, then
 * sets the fixed version numbers, flags, OS, type and subtype, the translation and the string
 * fields, stopping early at the first part that is missing or malformed. SetFileName and Loaded
 * both lead to GetVersionInfos, and an empty file name means the running executable.
 */
#include "TVersion.h"

#include "DataPath.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QStringList>
#include <array>
#include <optional>

namespace {

const char* const SectionName = ".dravo_version";
const QString PayloadMagic = QStringLiteral("DRAVO-VERSION-1");
// A longer section is cut to this many bytes rather than rejected.
const quint64 MaxPayloadSize = 64 * 1024;
// These limits reject inconsistent headers before a large table would be read into memory.
const quint64 MaxNameTableSize = 16 * 1024 * 1024;
const quint64 MaxSectionCount = 1000000;

// Reads byte ranges of a file that must lie wholly inside it.
class TBoundedFile {
public:
    explicit TBoundedFile(const QString& AFileName) : FFile(AFileName) {}

    bool Open()
    {
        // Only regular files: opening a FIFO or a device could block or never end.
        if (!QFileInfo(FFile.fileName()).isFile() || !FFile.open(QIODevice::ReadOnly))
            return false;
        // The size is taken once at opening, and every later ReadAt is checked against it.
        FSize = quint64(FFile.size());
        return true;
    }

    quint64 Size() const { return FSize; }

    // The Length bytes at Offset, or nothing when they are not all in the file.
    std::optional<QByteArray> ReadAt(quint64 Offset, quint64 Length)
    {
        // Written as a subtraction so that Offset + Length cannot wrap around; Offset <= FSize is
        // tested first, so FSize - Offset cannot underflow.
        if (Offset > FSize || Length > FSize - Offset)
            return std::nullopt;
        if (!FFile.seek(qint64(Offset)))
            return std::nullopt;
        QByteArray Data = FFile.read(qint64(Length));
        // A short read counts as a failure, so callers always get exactly Length bytes.
        if (quint64(Data.size()) != Length)
            return std::nullopt;
        return Data;
    }

private:
    QFile FFile;
    quint64 FSize = 0;
};

// Little-endian integer of Width bytes at Offset of Data; the caller has
// checked that the bytes are there.
quint64 ReadLE(const QByteArray& Data, quint64 Offset, int Width)
{
    quint64 Value = 0;
    // Builds the value from the highest byte down; for example, bytes 34 12 with Width 2 give
    // 0x1234.
    for (int I = Width - 1; I >= 0; --I)
        Value = (Value << 8) | quint8(Data.at(qsizetype(Offset) + I));
    return Value;
}

// The fields of one section-table entry, each widened to 64 bits whatever the file class.
struct TSectionHeader {
    quint64 Name = 0;
    quint64 Type = 0;
    quint64 Offset = 0;
    quint64 Size = 0;
    quint64 Link = 0;
};

// Field offsets of the ELF header and of a section header, per file class.
struct TElfLayout {
    int HeaderSize;
    quint64 ShOff;
    int ShOffWidth;
    quint64 ShEntSize;
    quint64 ShNum;
    quint64 ShStrNdx;
    quint64 MinEntrySize;
    quint64 EntOffset;
    quint64 EntSize;
    int EntWidth;
    quint64 EntLink;
};

// Each value belongs to the TElfLayout field in the same position; 32-bit entries use 4-byte
// offsets and sizes, and 64-bit entries use 8-byte ones.
const TElfLayout Elf32 = {52, 0x20, 4, 0x2E, 0x30, 0x32, 40, 16, 20, 4, 24};
const TElfLayout Elf64 = {64, 0x28, 8, 0x3A, 0x3C, 0x3E, 64, 24, 32, 8, 40};

const quint64 SHT_NOBITS = 8;
const quint64 SHN_UNDEF = 0;
// When the header holds this index, the real index of the name table is the link field of entry 0.
const quint64 SHN_XINDEX = 0xFFFF;

// The bytes of the named section of an ELF file (little-endian, 32 or 64
// bit), at most MaxPayloadSize of them; nothing when the file is missing, is
// not such an ELF file, lacks the section or is inconsistent.
std::optional<QByteArray> ReadElfSection(const QString& AFileName, const QByteArray& ASection)
{
    TBoundedFile File(AFileName);
    if (!File.Open())
        return std::nullopt;
    const std::optional<QByteArray> Ident = File.ReadAt(0, 16);
    // Byte 4 is the class (1 for 32-bit, 2 for 64-bit) and byte 5 the data encoding; only
    // little-endian files (1) are accepted, because ReadLE reads only that order.
    if (!Ident || !Ident->startsWith("\x7F" "ELF"))
        return std::nullopt;
    const char Class = Ident->at(4);
    const char Encoding = Ident->at(5);
    if (Encoding != 1 || (Class != 1 && Class != 2))
        return std::nullopt;
    const TElfLayout& L = Class == 1 ? Elf32 : Elf64;

    // Reading the whole header here fails on files shorter than it, so the ReadLE calls below stay
    // in range.
    const std::optional<QByteArray> Header = File.ReadAt(0, quint64(L.HeaderSize));
    if (!Header)
        return std::nullopt;
    const quint64 ShOff = ReadLE(*Header, L.ShOff, L.ShOffWidth);
    const quint64 ShEntSize = ReadLE(*Header, L.ShEntSize, 2);
    quint64 ShNum = ReadLE(*Header, L.ShNum, 2);
    quint64 ShStrNdx = ReadLE(*Header, L.ShStrNdx, 2);
    // Requiring at least MinEntrySize keeps each ParseEntry inside its entry and makes ShEntSize
    // non-zero for the division below; larger entries are allowed, and their extra bytes are
    // skipped.
    if (ShOff == 0 || ShEntSize < L.MinEntrySize)
        return std::nullopt;

    // At is the byte offset of an entry within Table; every caller reads Table to cover the whole
    // entry.
    auto ParseEntry = [&L](const QByteArray& Table, quint64 At) {
        TSectionHeader S;
        S.Name = ReadLE(Table, At, 4);
        S.Type = ReadLE(Table, At + 4, 4);
        S.Offset = ReadLE(Table, At + L.EntOffset, L.EntWidth);
        S.Size = ReadLE(Table, At + L.EntSize, L.EntWidth);
        S.Link = ReadLE(Table, At + L.EntLink, 4);
        return S;
    };

    // Many sections: the real count and name-table index sit in entry 0.
    if (ShNum == 0 || ShStrNdx == SHN_XINDEX) {
        // Only entry 0 is read here, because the real count is not yet known.
        const std::optional<QByteArray> First = File.ReadAt(ShOff, ShEntSize);
        if (!First)
            return std::nullopt;
        const TSectionHeader Zero = ParseEntry(*First, 0);
        if (ShNum == 0)
            ShNum = Zero.Size;
        if (ShStrNdx == SHN_XINDEX)
            ShStrNdx = Zero.Link;
    }
    // The counts are checked only after the escape above, since entry 0 may have supplied them;
    // index 0 is the reserved entry and cannot be the name table.
    if (ShNum == 0 || ShNum > MaxSectionCount || ShStrNdx == SHN_UNDEF || ShStrNdx >= ShNum)
        return std::nullopt;
    // Bounds ShNum * ShEntSize by the file size, which also keeps the multiplication below from
    // overflowing; for example, a 10000-byte file with 64-byte entries allows at most 156 entries.
    if (ShNum > File.Size() / ShEntSize)
        return std::nullopt;
    const std::optional<QByteArray> Table = File.ReadAt(ShOff, ShNum * ShEntSize);
    if (!Table)
        return std::nullopt;

    // A NOBITS section has no bytes in the file, so it cannot hold names.
    const TSectionHeader NameSection = ParseEntry(*Table, ShStrNdx * ShEntSize);
    if (NameSection.Type == SHT_NOBITS || NameSection.Size > MaxNameTableSize)
        return std::nullopt;
    const std::optional<QByteArray> Names = File.ReadAt(NameSection.Offset, NameSection.Size);
    if (!Names)
        return std::nullopt;

    // Starts at 1 to skip the reserved entry 0, which may also hold the extended counts.
    for (quint64 I = 1; I < ShNum; ++I) {
        const TSectionHeader S = ParseEntry(*Table, I * ShEntSize);
        // Sections whose name offset lies outside the name table, or whose name has no terminating
        // zero byte, are skipped rather than failing the whole search.
        if (S.Name >= quint64(Names->size()))
            continue;
        const qsizetype End = Names->indexOf('\0', qsizetype(S.Name));
        if (End < 0)
            continue;
        // The comparison is byte for byte, and the first section with a matching name is the one
        // returned.
        if (Names->mid(qsizetype(S.Name), End - qsizetype(S.Name)) != ASection)
            continue;
        // A matching section with no file bytes ends the search with nothing rather than moving on
        // to a later match.
        if (S.Type == SHT_NOBITS)
            return std::nullopt;
        // Fails when the section's bytes do not lie inside the file.
        return File.ReadAt(S.Offset, qMin(S.Size, MaxPayloadSize));
    }
    return std::nullopt;
}

// "\\" and "\n" of a payload value back to a backslash and a line break.
QString Unescape(const QString& AValue)
{
    // Other backslash pairs and a trailing backslash are kept as they stand; for example, a\\b\nc
    // gives a\b, a line break, then c.
    QString Result;
    Result.reserve(AValue.size());
    for (qsizetype I = 0; I < AValue.size(); ++I) {
        const QChar C = AValue.at(I);
        if (C == u'\\' && I + 1 < AValue.size()) {
            const QChar Next = AValue.at(I + 1);
            if (Next == u'\\' || Next == u'n') {
                Result += Next == u'n' ? QChar(u'\n') : Next;
                ++I;
                continue;
            }
        }
        Result += C;
    }
    return Result;
}

// The key=value pairs of a payload; nothing without the magic first line.
std::optional<QHash<QString, QString>> ParsePayload(const QByteArray& APayload)
{
    // Everything after the first zero byte (section padding, for instance) is ignored, and the
    // rest is decoded as UTF-8.
    const qsizetype End = APayload.indexOf('\0');
    const QString Text = QString::fromUtf8(End < 0 ? APayload : APayload.left(End));
    const QStringList Lines = Text.split(QLatin1Char('\n'));
    // Drops a trailing carriage return so that payloads with CRLF line ends parse the same way.
    auto Trimmed = [](QString Line) {
        if (Line.endsWith(QLatin1Char('\r')))
            Line.chop(1);
        return Line;
    };
    if (Lines.isEmpty() || Trimmed(Lines.first()) != PayloadMagic)
        return std::nullopt;
    QHash<QString, QString> Values;
    for (qsizetype I = 1; I < Lines.size(); ++I) {
        const QString Line = Trimmed(Lines.at(I));
        const qsizetype Equal = Line.indexOf(QLatin1Char('='));
        // Skips lines with no '=' and lines with an empty key.
        if (Equal <= 0)
            continue;
        const QString Key = Line.left(Equal);
        // The first line for a key wins, and everything after the first '=' is the value,
        // including any further '='.
        if (!Values.contains(Key))
            Values.insert(Key, Unescape(Line.mid(Equal + 1)));
    }
    return Values;
}

// A decimal or 0x-hexadecimal code; 0 when it is not a number.
quint32 Code(const QHash<QString, QString>& AValues, const QString& AKey)
{
    bool Ok = false;
    // A missing key gives an empty string, which fails to convert and so yields 0.
    const quint32 Value = AValues.value(AKey).trimmed().toUInt(&Ok, 0);
    return Ok ? Value : 0;
}

// Four numbers of 0..65535 separated by ".".
std::optional<std::array<quint16, 4>> ParseFixedVersion(const QString& AText)
{
    const QStringList Parts = AText.trimmed().split(QLatin1Char('.'));
    if (Parts.size() != 4)
        return std::nullopt;
    std::array<quint16, 4> Numbers{};
    for (int I = 0; I < 4; ++I) {
        bool Ok = false;
        const uint Value = Parts.at(I).toUInt(&Ok, 10);
        if (!Ok || Value > 0xFFFF)
            return std::nullopt;
        Numbers[size_t(I)] = quint16(Value);
    }
    return Numbers;
}

TFileFlags MapFlags(quint32 ACode)
{
    TFileFlags Flags;
    // Each bit is mapped on its own; bits not listed are ignored, and the order of the table does
    // not matter.
    const std::pair<quint32, TFileFlag> Bits[] = {{0x1, ffDebug},        {0x10, ffInfoInferred}, {0x4, ffPatched},
                                                  {0x2, ffPreRelease},   {0x8, ffPrivateBuild},  {0x20, ffSpecialBuild}};
    for (const auto& [Bit, Flag] : Bits)
        if (ACode & Bit)
            Flags |= Flag;
    return Flags;
}

TFileOS MapOS(quint32 ACode)
{
    // Each kind is tested on its own: 0x30000 also sets osDOS and osOS216.
    TFileOS OS;
    // In the same way, a low part of 3 also sets osWindows16 and osPM16.
    const std::pair<quint32, TFileOSKind> Masks[] = {{0x10000, osDOS}, {0x20000, osOS216}, {0x30000, osOS232},
                                                     {0x40000, osNT},  {0x1, osWindows16},  {0x2, osPM16},
                                                     {0x3, osPM32},    {0x4, osWindows32}};
    for (const auto& [Mask, Kind] : Masks)
        if ((ACode & Mask) == Mask)
            OS |= Kind;
    return OS;
}

TFileType MapType(quint32 ACode)
{
    switch (ACode) {
    case 1: return ftApp;
    case 2: return ftDLL;
    case 3: return ftDRV;
    case 4: return ftFont;
    case 5: return ftVXD;
    case 7: return ftStaticLib;
    // Codes 0, 6 and any value above 7 all give ftUnknown.
    default: return ftUnknown;
    }
}

TFileSubType MapSubtype(TFileType AType, quint32 ACode)
{
    if (AType == ftDRV) {
        const TFileSubType Drivers[] = {stDRVPrinter, stDRVKeyboard, stDRVLanguage,    stDRVDisplay, stDRVMouse,
                                        stDRVNetwork, stDRVSystem,   stDRVInstallable, stDRVSound};
        // The code is a 1-based index into the table; for example, 4 gives stDRVDisplay, while 0
        // or anything above 9 gives stDRVUnknown.
        return ACode >= 1 && ACode <= 9 ? Drivers[ACode - 1] : stDRVUnknown;
    }
    if (AType == ftFont) {
        const TFileSubType Fonts[] = {stFontRaster, stFontVector, stFontTrueType};
        return ACode >= 1 && ACode <= 3 ? Fonts[ACode - 1] : stFontUnknown;
    }
    // Types other than driver and font never have a subtype.
    return stNone;
}

} // namespace

TVersion::TVersion(QObject* aOwner) : QObject(aOwner) {}

TVersion::~TVersion() = default;

QString TVersion::GetVersion(const QString& AFileName)
{
    TVersion Reader;
    Reader.SetFileName(AFileName);
    return Reader.FileVersion();
}

void TVersion::SetFileName(const QString& AValue)
{
    // The same name returns without rereading, so the fields keep their values; Loaded forces a
    // reread.
    if (AValue == fFileName)
        return;
    fFileName = AValue;
    GetVersionInfos();
}

void TVersion::Loaded()
{
    GetVersionInfos();
}

void TVersion::Clear()
{
    for (QString* Text : {&fCompanyName, &fFileDescription, &fFileVersion, &fInternalName, &fLegalCopyright,
                          &fLegalTradeMarks, &fOriginalFileName, &fProductName, &fProductVersion, &fComments,
                          &fLanguageName, &fCharSetName})
        Text->clear();
    fLanguageID = fCharSetID = 0;
    fVersionNumber = fReleaseNumber = fBuildNumber = fPatchNumber = 0;
    fFileFlags = {};
    fFileOS = {};
    fFileType = ftUnknown;
    fFileSubtype = stNone;
}

void TVersion::GetVersionInfos()
{
    // Clearing first means a failed read leaves empty fields instead of those of the previous
    // file.
    Clear();
    const QString Name = fFileName.isEmpty() ? ExecutableFileName() : fFileName;
    const std::optional<QByteArray> Payload = ReadElfSection(Name, SectionName);
    if (!Payload)
        return;
    const std::optional<QHash<QString, QString>> Values = ParsePayload(*Payload);
    if (!Values)
        return;

    const std::optional<std::array<quint16, 4>> Fixed = ParseFixedVersion(Values->value("FixedFileVersion"));
    // Flags, OS, type and subtype are read only with a valid fixed version; otherwise they stay as
    // Clear left them.
    if (Fixed) {
        fVersionNumber = (*Fixed)[0];
        fReleaseNumber = (*Fixed)[1];
        fBuildNumber = (*Fixed)[2];
        fPatchNumber = (*Fixed)[3];
        fFileVersion = QString::number(fVersionNumber);
        if (fVersionOptions.testFlag(voRelease))
            fFileVersion += QLatin1Char('.') + (fReleaseFormat == rs_0x ? QString::asprintf("%.2d", int(fReleaseNumber))
                                                                        : QString::number(fReleaseNumber));
        fFileVersion += QStringLiteral(".%1.%2").arg(QString::number(fBuildNumber), QString::number(fPatchNumber));
        fFileFlags = MapFlags(Code(*Values, "FileFlags"));
        fFileOS = MapOS(Code(*Values, "FileOS"));
        fFileType = MapType(Code(*Values, "FileType"));
        fFileSubtype = MapSubtype(fFileType, Code(*Values, "FileSubtype"));
    }

    const QString Translation = Values->value("Translation").trimmed();
    bool LanguageOk = false, CharSetOk = false;
    const uint Language = Translation.left(4).toUInt(&LanguageOk, 16);
    const uint CharSet = Translation.mid(4).toUInt(&CharSetOk, 16);
    // The value must be exactly 8 hex digits, language then character set; "040C04E4" gives
    // language 0x040C and character set 1252. On failure the string fields and the FileVersion
    // fallback stay empty, even when the fixed version was set.
    if (Translation.size() != 8 || !LanguageOk || !CharSetOk)
        return;
    fLanguageID = quint16(Language);
    fCharSetID = quint16(CharSet);
    fLanguageName = GetLanguageName(fLanguageID);

    const std::pair<const char*, QString*> Strings[] = {
        {"CompanyName", &fCompanyName},           {"FileDescription", &fFileDescription},
        {"InternalName", &fInternalName},         {"LegalCopyright", &fLegalCopyright},
        {"OriginalFileName", &fOriginalFileName}, {"ProductName", &fProductName},
        {"ProductVersion", &fProductVersion},     {"LegalTradeMarks", &fLegalTradeMarks},
        {"Comments", &fComments}};
    for (const auto& [Key, Field] : Strings)
        *Field = Values->value(QLatin1String(Key));
    // The payload's FileVersion text is used only when FixedFileVersion is missing or malformed.
    if (!Fixed)
        fFileVersion = Values->value("FileVersion");
}

QString TVersion::GetLanguageName(quint16 aID)
{
    struct TLanguage {
        quint16 ID;
        QLocale::Language Language;
        QLocale::Territory Territory;
    };
    static const TLanguage Languages[] = {
        {0x0407, QLocale::German, QLocale::Germany},      {0x0409, QLocale::English, QLocale::UnitedStates},
        {0x0809, QLocale::English, QLocale::UnitedKingdom}, {0x040c, QLocale::French, QLocale::France},
        {0x080c, QLocale::French, QLocale::Belgium},      {0x0c0c, QLocale::French, QLocale::Canada},
        {0x100c, QLocale::French, QLocale::Switzerland},  {0x140c, QLocale::French, QLocale::Luxembourg},
        {0x0410, QLocale::Italian, QLocale::Italy},       {0x0c0a, QLocale::Spanish, QLocale::Spain},
        {0x0413, QLocale::Dutch, QLocale::Netherlands},   {0x0816, QLocale::Portuguese, QLocale::Portugal},
    };
    const qsizetype MaxLanguageNameLength = 80;
    // Identifier 0 gives a fixed name, and an identifier not in the table gives an empty string.
    if (aID == 0)
        return QStringLiteral("Language Neutral");
    for (const TLanguage& L : Languages)
        if (L.ID == aID)
            return QStringLiteral("%1 (%2)")
                .arg(QLocale::languageToString(L.Language), QLocale::territoryToString(L.Territory))
                .left(MaxLanguageNameLength);
    return QString();
}

QString TVersion::GetCharsetName(quint16 aID)
{
    // The character-set identifiers of a version resource's translation.
    static const std::pair<quint16, const char*> CharSets[] = {
        {0, "7-bit ASCII"},        {932, "Japan (Shift - JIS X-0208)"},
        {949, "Korea (Shift - KSC 5601)"}, {950, "Taiwan (Big5)"},
        {1200, "Unicode"},         {1250, "Latin-2 (Eastern European)"},
        {1251, "Cyrillic"},        {1252, "Multilingual"},
        {1253, "Greek"},           {1254, "Turkish"},
        {1255, "Hebrew"},          {1256, "Arabic"},
    };
    // Matches the exact identifier; any other value gives an empty string.
    for (const auto& [ID, Name] : CharSets)
        if (ID == aID)
            return QString::fromLatin1(Name);
    return QString();
}
