// The version information of an executable: fixed file version, flags, file
// type, language and version strings.
//
// The build stores it in the ELF section ".dravo_version" of the executable
// (cmake/DravoVersion.cmake, function dravo_embed_version). TVersion reads
// that section straight from the file, parsing the ELF section headers itself
// (32 and 64 bit, little-endian); any file that is missing, is not ELF, has
// no such section or is damaged simply has no version information.
//
// Section payload: UTF-8 text, lines ending in "\n", ended by a NUL byte or
// by the end of the section (at most 64 KiB are read):
//
//   DRAVO-VERSION-1                 first line, required
//   FixedFileVersion=2.3.4.5        fixed information present: four numbers
//                                   of 0..65535 (version, release, build, patch)
//   FileFlags=0x0                   fixed information codes, as the Windows
//   FileOS=0x40004                  VS_FIXEDFILEINFO codes (decimal or 0x hex);
//   FileType=1                      read only with FixedFileVersion
//   FileSubtype=0
//   Translation=040c04e4            translation present: language id and
//                                   character-set id, four hex digits each;
//                                   the strings below are read only with it
//   CompanyName=SDIS                version strings: CompanyName,
//   ...                             FileDescription, InternalName,
//                                   LegalCopyright, OriginalFileName,
//                                   ProductName, ProductVersion,
//                                   LegalTradeMarks, Comments, and FileVersion
//                                   (used only without fixed information)
//
// In a value "\\" stands for a backslash and "\n" for a line break. Unknown
// keys are ignored; a key given twice keeps its first value.
#pragma once
#include <QFlags>
#include <QObject>
#include <QString>

// Members of the flag set of the fixed information, each set from its Windows
// bit: ffDebug 0x1, ffPreRelease 0x2, ffPatched 0x4, ffPrivateBuild 0x8,
// ffInfoInferred 0x10, ffSpecialBuild 0x20. The enumerators' own values are
// only their bits in TFileFlags, not those Windows codes.
enum TFileFlag {
    ffDebug = 0x1,
    ffInfoInferred = 0x2,
    ffPatched = 0x4,
    ffPreRelease = 0x8,
    ffPrivateBuild = 0x10,
    ffSpecialBuild = 0x20,
};
Q_DECLARE_FLAGS(TFileFlags, TFileFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFileFlags)

// Operating-system kinds of the fixed information; TFileOS is a set of them.
// Each is tested on its own against the Windows code: osDOS 0x10000, osOS216
// 0x20000, osOS232 both bits of 0x30000, osNT 0x40000, osWindows16 0x1, osPM16
// 0x2, osPM32 both bits of 0x3, osWindows32 0x4; osUnknown is never set.
enum TFileOSKind {
    osUnknown = 0x1,
    osDOS = 0x2,
    osOS216 = 0x4,
    osOS232 = 0x8,
    osNT = 0x10,
    osWindows16 = 0x20,
    osPM16 = 0x40,
    osPM32 = 0x80,
    osWindows32 = 0x100,
};
Q_DECLARE_FLAGS(TFileOS, TFileOSKind)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFileOS)

enum TFileType { ftUnknown, ftApp, ftDLL, ftDRV, ftFont, ftVXD, ftStaticLib };

enum TFileSubType {
    stNone,
    stDRVPrinter,
    stDRVKeyboard,
    stDRVLanguage,
    stDRVDisplay,
    stDRVMouse,
    stDRVNetwork,
    stDRVSystem,
    stDRVInstallable,
    stDRVSound,
    stDRVUnknown,
    stFontRaster,
    stFontVector,
    stFontTrueType,
    stFontUnknown,
};

// Parts of the file version text. Only voRelease changes it: the version,
// build and patch numbers are always written.
enum TVersionOption { voVersion = 0x1, voRelease = 0x2, voBuild = 0x4, voPatch = 0x8 };
Q_DECLARE_FLAGS(TVersionOptions, TVersionOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TVersionOptions)

// How the release number is written: as is (rs_x) or with at least two digits (rs_0x).
enum TReleaseFormat { rs_x, rs_0x };

class TVersion : public QObject {
    Q_OBJECT
public:
    // An empty reader with the default options; reads nothing yet.
    explicit TVersion(QObject* aOwner = nullptr);
    ~TVersion() override;

    // The file version text of AFileName; empty when it has no version
    // information or when AFileName is empty.
    static QString GetVersion(const QString& AFileName);

    // The file read; empty means the running executable. Setting a name that
    // differs from the stored one stores it and reads that file; the same
    // name again reads nothing.
    const QString& FileName() const { return fFileName; }
    void SetFileName(const QString& AValue);

    // Options and release format shape FileVersion at the next read.
    TVersionOptions VersionOptions() const { return fVersionOptions; }
    void SetVersionOptions(TVersionOptions AValue) { fVersionOptions = AValue; }
    TReleaseFormat ReleaseFormat() const { return fReleaseFormat; }
    void SetReleaseFormat(TReleaseFormat AValue) { fReleaseFormat = AValue; }

    // Reads the version information once the reader's properties are all set
    // (FileName, options), the executable's when FileName is empty.
    void Loaded();

    // Clears what was read, then reads the version information of FileName
    // (or of the executable when it is empty).
    virtual void GetVersionInfos();

    // English display name of a Windows language identifier, such as
    // "French (France)" for 0x040c; empty for an identifier not known here.
    // At most 80 characters.
    static QString GetLanguageName(quint16 aID);

    // Name of a character-set (code page) identifier of a translation, such
    // as "Multilingual" for 1252 (0x04e4) or "Unicode" for 1200; empty for an
    // identifier not known here. Reading the version information does not
    // use it: CharSetName stays empty.
    static QString GetCharsetName(quint16 aID);

    const QString& CompanyName() const { return fCompanyName; }
    const QString& FileDescription() const { return fFileDescription; }
    const QString& FileVersion() const { return fFileVersion; }
    const QString& InternalName() const { return fInternalName; }
    const QString& LegalCopyright() const { return fLegalCopyright; }
    const QString& LegalTradeMarks() const { return fLegalTradeMarks; }
    const QString& OriginalFileName() const { return fOriginalFileName; }
    const QString& ProductName() const { return fProductName; }
    const QString& ProductVersion() const { return fProductVersion; }
    const QString& Comments() const { return fComments; }
    const QString& LanguageName() const { return fLanguageName; }
    // Always empty: nothing needs a character-set name.
    const QString& CharSetName() const { return fCharSetName; }
    quint16 LanguageID() const { return fLanguageID; }
    quint16 CharSetID() const { return fCharSetID; }
    quint16 VersionNumber() const { return fVersionNumber; }
    quint16 ReleaseNumber() const { return fReleaseNumber; }
    quint16 BuildNumber() const { return fBuildNumber; }
    quint16 PatchNumber() const { return fPatchNumber; }
    TFileFlags FileFlags() const { return fFileFlags; }
    TFileOS FileOS() const { return fFileOS; }
    TFileType FileType() const { return fFileType; }
    TFileSubType FileSubtype() const { return fFileSubtype; }

private:
    void Clear();

    QString fCompanyName;
    QString fFileDescription;
    QString fFileVersion;
    QString fInternalName;
    QString fLegalCopyright;
    QString fLegalTradeMarks;
    QString fOriginalFileName;
    QString fProductName;
    QString fProductVersion;
    QString fComments;
    QString fLanguageName;
    QString fCharSetName;
    quint16 fLanguageID = 0;
    quint16 fCharSetID = 0;
    quint16 fVersionNumber = 0;
    quint16 fReleaseNumber = 0;
    quint16 fBuildNumber = 0;
    quint16 fPatchNumber = 0;
    TFileFlags fFileFlags;
    TFileOS fFileOS;
    TFileType fFileType = ftUnknown;
    TFileSubType fFileSubtype = stNone;
    TVersionOptions fVersionOptions = TVersionOptions(voVersion) | voRelease;
    TReleaseFormat fReleaseFormat = rs_x;
    QString fFileName;
};
