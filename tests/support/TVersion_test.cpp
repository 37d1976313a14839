#include "TVersion.h"

#include "DataPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// ---------------------------------------------------------------------------
// Small ELF files made on the spot: an ELF header, the version section's
// bytes, the section-name table, then the section headers (null, an empty
// .text, .dravo_version, .shstrtab).

void Put(QByteArray& Bytes, qsizetype Offset, quint64 Value, int Width)
{
    for (int I = 0; I < Width; ++I)
        Bytes[Offset + I] = char((Value >> (8 * I)) & 0xFF);
}

struct TElfImage {
    QByteArray Bytes;
    bool Is64 = true;
    qsizetype ShOff = 0;       // section header table
    qsizetype EntrySize = 0;   // one section header
    qsizetype NameTableAt = 0; // section-name table
    qsizetype VersionNameAt = 0; // ".dravo_version" within the name table

    qsizetype Entry(int Index) const { return ShOff + Index * EntrySize; }
    // Field positions of the ELF header and of a section header.
    qsizetype ShOffField() const { return Is64 ? 0x28 : 0x20; }
    qsizetype ShEntSizeField() const { return Is64 ? 0x3A : 0x2E; }
    qsizetype ShNumField() const { return Is64 ? 0x3C : 0x30; }
    qsizetype ShStrNdxField() const { return Is64 ? 0x3E : 0x32; }
    int AddrWidth() const { return Is64 ? 8 : 4; }
    qsizetype TypeOf(int Index) const { return Entry(Index) + 4; }
    qsizetype OffsetOf(int Index) const { return Entry(Index) + (Is64 ? 24 : 16); }
    qsizetype SizeOf(int Index) const { return Entry(Index) + (Is64 ? 32 : 20); }
    qsizetype LinkOf(int Index) const { return Entry(Index) + (Is64 ? 40 : 24); }
};

const int VersionSection = 2;
const int NameSection = 3;

TElfImage MakeElf(const QByteArray& Payload, bool Is64 = true)
{
    TElfImage E;
    E.Is64 = Is64;
    const qsizetype HeaderSize = Is64 ? 64 : 52;
    E.EntrySize = Is64 ? 64 : 40;
    const QByteArray Names("\0.text\0.dravo_version\0.shstrtab\0", 33);

    E.Bytes = QByteArray(HeaderSize, '\0');
    const qsizetype PayloadAt = E.Bytes.size();
    E.Bytes += Payload;
    E.NameTableAt = E.Bytes.size();
    E.VersionNameAt = 7;
    E.Bytes += Names;
    while (E.Bytes.size() % 8)
        E.Bytes += '\0';
    E.ShOff = E.Bytes.size();
    E.Bytes += QByteArray(4 * E.EntrySize, '\0');

    E.Bytes[0] = 0x7F;
    E.Bytes[1] = 'E';
    E.Bytes[2] = 'L';
    E.Bytes[3] = 'F';
    E.Bytes[4] = Is64 ? 2 : 1; // class
    E.Bytes[5] = 1;            // little-endian
    E.Bytes[6] = 1;            // version
    Put(E.Bytes, 16, 2, 2);    // executable
    Put(E.Bytes, 20, 1, 4);
    Put(E.Bytes, E.ShOffField(), quint64(E.ShOff), E.AddrWidth());
    Put(E.Bytes, Is64 ? 0x34 : 0x28, quint64(HeaderSize), 2);
    Put(E.Bytes, E.ShEntSizeField(), quint64(E.EntrySize), 2);
    Put(E.Bytes, E.ShNumField(), 4, 2);
    Put(E.Bytes, E.ShStrNdxField(), NameSection, 2);

    struct {
        quint32 Name, Type;
        qsizetype Offset, Size;
    } Sections[] = {{0, 0, 0, 0},
                    {1, 8, 0, 0}, // .text, no bytes in the file
                    {7, 1, PayloadAt, Payload.size()},
                    {22, 3, E.NameTableAt, Names.size()}};
    for (int I = 0; I < 4; ++I) {
        Put(E.Bytes, E.Entry(I), Sections[I].Name, 4);
        Put(E.Bytes, E.TypeOf(I), Sections[I].Type, 4);
        Put(E.Bytes, E.OffsetOf(I), quint64(Sections[I].Offset), E.AddrWidth());
        Put(E.Bytes, E.SizeOf(I), quint64(Sections[I].Size), E.AddrWidth());
    }
    return E;
}

QByteArray Payload(const QStringList& Lines)
{
    return (Lines.join('\n') + '\n').toUtf8() + QByteArray(1, '\0');
}

const QStringList FixedInfo = {"FixedFileVersion=2.3.4.5", "FileFlags=0", "FileOS=0x40004", "FileType=1",
                               "FileSubtype=0"};
const QStringList Translation = {"Translation=040c04e4"};
const QStringList Strings = {"CompanyName=SDIS 33",       "FileDescription=Conversations",
                             "InternalName=dravo",        "LegalCopyright=(c) SDIS",
                             "OriginalFileName=dravo.exe", "ProductName=Conversations DRAVO",
                             "ProductVersion=2.3",        "LegalTradeMarks=DRAVO",
                             "Comments=none",             "FileVersion=9.9.9.9"};

QStringList Block(const QList<QStringList>& Parts)
{
    QStringList Lines = {"DRAVO-VERSION-1"};
    for (const QStringList& P : Parts)
        Lines += P;
    return Lines;
}

class TVersionFiles : public ::testing::Test {
protected:
    QString Write(const QString& Name, const QByteArray& Bytes)
    {
        const QString Path = FDir.filePath(Name);
        QFile F(Path);
        EXPECT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Bytes);
        return Path;
    }

    static void ExpectEmpty(const TVersion& V)
    {
        for (const QString& Text : {V.CompanyName(), V.FileDescription(), V.FileVersion(), V.InternalName(),
                                    V.LegalCopyright(), V.LegalTradeMarks(), V.OriginalFileName(), V.ProductName(),
                                    V.ProductVersion(), V.Comments(), V.LanguageName(), V.CharSetName()})
            EXPECT_TRUE(Text.isEmpty()) << qPrintable(Text);
        for (int Number : {V.VersionNumber(), V.ReleaseNumber(), V.BuildNumber(), V.PatchNumber(), V.LanguageID(),
                           V.CharSetID()})
            EXPECT_EQ(Number, 0);
        EXPECT_FALSE(V.FileFlags());
        EXPECT_FALSE(V.FileOS());
        EXPECT_EQ(V.FileType(), ftUnknown);
        EXPECT_EQ(V.FileSubtype(), stNone);
    }

    QTemporaryDir FDir;
};

// Counts the reads of the version information.
class TCountingVersion : public TVersion {
public:
    void GetVersionInfos() override
    {
        ++Reads;
        TVersion::GetVersionInfos();
    }
    int Reads = 0;
};

TEST_F(TVersionFiles, FileVersionFollowsOptionsAndReleaseFormat)
{
    const struct {
        QString Fixed;
        TVersionOptions Options;
        TReleaseFormat Format;
        QString Expected;
    } Cases[] = {
        {"2.3.4.5", TVersionOptions(voVersion) | voRelease, rs_x, "2.3.4.5"},
        {"2.3.4.5", TVersionOptions(voVersion) | voRelease, rs_0x, "2.03.4.5"},
        {"2.3.4.5", TVersionOptions(voVersion), rs_x, "2.4.5"},
        {"2.3.4.5", TVersionOptions(voVersion), rs_0x, "2.4.5"},
        // Only voRelease shapes the text: version, build and patch always stay.
        {"2.3.4.5", TVersionOptions(voRelease), rs_x, "2.3.4.5"},
        {"2.3.4.5", TVersionOptions(), rs_x, "2.4.5"},
        {"2.12.4.5", TVersionOptions(voVersion) | voRelease, rs_0x, "2.12.4.5"},
        {"65535.0.0.65535", TVersionOptions(voVersion) | voRelease, rs_0x, "65535.00.0.65535"},
    };
    for (bool Is64 : {true, false}) {
        for (const auto& C : Cases) {
            SCOPED_TRACE(qPrintable(QStringLiteral("%1 -> %2, %3 bit").arg(C.Fixed, C.Expected).arg(Is64 ? 64 : 32)));
            const QString Path = Write("fixed.bin", MakeElf(Payload({"DRAVO-VERSION-1", "FixedFileVersion=" + C.Fixed}), Is64).Bytes);
            TVersion V;
            V.SetVersionOptions(C.Options);
            V.SetReleaseFormat(C.Format);
            V.SetFileName(Path);
            EXPECT_EQ(V.FileVersion(), C.Expected);
        }
    }
    const QString Path = Write("v.bin", MakeElf(Payload(Block({FixedInfo}))).Bytes);
    EXPECT_EQ(TVersion::GetVersion(Path), "2.3.4.5");
}

TEST_F(TVersionFiles, DefaultsAndEmptyName)
{
    TVersion V;
    EXPECT_EQ(V.VersionOptions(), TVersionOptions(voVersion) | voRelease);
    EXPECT_EQ(V.ReleaseFormat(), rs_x);
    EXPECT_TRUE(V.FileName().isEmpty());
    // A new reader already holds the empty name: nothing is read.
    EXPECT_TRUE(TVersion::GetVersion("").isEmpty());
}

TEST_F(TVersionFiles, FixedInformationWithoutTranslationHasNoStrings)
{
    const QString Path = Write("v.bin", MakeElf(Payload(Block({FixedInfo, Strings}))).Bytes);
    TVersion V;
    V.SetFileName(Path);
    EXPECT_EQ(V.FileVersion(), "2.3.4.5");
    EXPECT_EQ(V.VersionNumber(), 2);
    EXPECT_EQ(V.ReleaseNumber(), 3);
    EXPECT_EQ(V.BuildNumber(), 4);
    EXPECT_EQ(V.PatchNumber(), 5);
    EXPECT_EQ(V.FileType(), ftApp);
    EXPECT_EQ(V.FileOS(), TFileOS(osNT) | osWindows32);
    EXPECT_TRUE(V.CompanyName().isEmpty());
    EXPECT_TRUE(V.ProductName().isEmpty());
    EXPECT_EQ(V.LanguageID(), 0);
    EXPECT_TRUE(V.LanguageName().isEmpty());
}

TEST_F(TVersionFiles, StringsAreReadWithTheTranslation)
{
    struct TCase {
        QList<QStringList> Parts;
        QString FileVersion;
    };
    const TCase Cases[] = {
        {{FixedInfo, Translation, Strings}, "2.3.4.5"}, // the fixed version wins over the string
        {{Translation, Strings}, "9.9.9.9"},            // no fixed information: the string
        {{Translation}, ""},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(qPrintable(C.FileVersion));
        const QString Path = Write("v.bin", MakeElf(Payload(Block(C.Parts))).Bytes);
        TVersion V;
        V.SetFileName(Path);
        EXPECT_EQ(V.FileVersion(), C.FileVersion);
        EXPECT_EQ(V.LanguageID(), 0x040c);
        EXPECT_EQ(V.CharSetID(), 0x04e4);
        EXPECT_EQ(V.LanguageName(), "French (France)");
        EXPECT_TRUE(V.CharSetName().isEmpty());
        if (C.Parts.size() == 1)
            continue;
        EXPECT_EQ(V.CompanyName(), "SDIS 33");
        EXPECT_EQ(V.FileDescription(), "Conversations");
        EXPECT_EQ(V.InternalName(), "dravo");
        EXPECT_EQ(V.LegalCopyright(), "(c) SDIS");
        EXPECT_EQ(V.OriginalFileName(), "dravo.exe");
        EXPECT_EQ(V.ProductName(), "Conversations DRAVO");
        EXPECT_EQ(V.ProductVersion(), "2.3");
        EXPECT_EQ(V.LegalTradeMarks(), "DRAVO");
        EXPECT_EQ(V.Comments(), "none");
        if (C.Parts.size() == 2) {
            EXPECT_EQ(V.VersionNumber(), 0);
        }
    }
}

TEST_F(TVersionFiles, ValuesAreUnescapedAndFirstKeyWins)
{
    const QString Path = Write(
        "v.bin", MakeElf(Payload(Block({Translation,
                                        {QString::fromUtf8("CompanyName=SDIS \\\\ Hérault\\nsud"), "CompanyName=other",
                                         "Comments=a\\tb=c\r", "=orphan", "not a pair"}})))
                     .Bytes);
    TVersion V;
    V.SetFileName(Path);
    EXPECT_EQ(V.CompanyName(), QString::fromUtf8("SDIS \\ Hérault\nsud"));
    EXPECT_EQ(V.Comments(), "a\\tb=c");
}

TEST_F(TVersionFiles, FixedCodesMapToFlagsKindsAndTypes)
{
    const struct {
        QString Flags, OS, Type, Subtype;
        TFileFlags ExpectedFlags;
        TFileOS ExpectedOS;
        TFileType ExpectedType;
        TFileSubType ExpectedSubtype;
    } Cases[] = {
        {"0x3f", "0x30003", "3", "7", TFileFlags(ffDebug) | ffInfoInferred | ffPatched | ffPreRelease | ffPrivateBuild | ffSpecialBuild,
         TFileOS(osDOS) | osOS216 | osOS232 | osWindows16 | osPM16 | osPM32, ftDRV, stDRVSystem},
        {"0x10", "0x10001", "3", "12", TFileFlags(ffInfoInferred), TFileOS(osDOS) | osWindows16, ftDRV, stDRVUnknown},
        {"2", "0x40004", "4", "3", TFileFlags(ffPreRelease), TFileOS(osNT) | osWindows32, ftFont, stFontTrueType},
        {"0x4", "0", "4", "0", TFileFlags(ffPatched), TFileOS(), ftFont, stFontUnknown},
        {"8", "0x2", "1", "3", TFileFlags(ffPrivateBuild), TFileOS(osPM16), ftApp, stNone},
        {"32", "0", "7", "1", TFileFlags(ffSpecialBuild), TFileOS(), ftStaticLib, stNone},
        {"junk", "junk", "6", "1", TFileFlags(), TFileOS(), ftUnknown, stNone},
        {"1", "0", "2", "0", TFileFlags(ffDebug), TFileOS(), ftDLL, stNone},
        {"0", "0", "5", "0", TFileFlags(), TFileOS(), ftVXD, stNone},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(qPrintable(C.Flags + " " + C.OS + " " + C.Type + " " + C.Subtype));
        const QString Path = Write("v.bin", MakeElf(Payload({"DRAVO-VERSION-1", "FixedFileVersion=1.0.0.0",
                                                             "FileFlags=" + C.Flags, "FileOS=" + C.OS,
                                                             "FileType=" + C.Type, "FileSubtype=" + C.Subtype}))
                                                .Bytes);
        TVersion V;
        V.SetFileName(Path);
        EXPECT_EQ(V.FileFlags(), C.ExpectedFlags);
        EXPECT_EQ(V.FileOS(), C.ExpectedOS);
        EXPECT_EQ(V.FileType(), C.ExpectedType);
        EXPECT_EQ(V.FileSubtype(), C.ExpectedSubtype);
    }
}

TEST_F(TVersionFiles, EveryCodeMapsToItsEnumerator)
{
    // One fixed-information block, read back with the given codes.
    auto Read = [this](const QString& Key, const QString& Value, const QString& Type = "1") {
        auto V = std::make_unique<TVersion>();
        V->SetFileName(Write("codes.bin", MakeElf(Payload({"DRAVO-VERSION-1", "FixedFileVersion=1.0.0.0",
                                                          "FileType=" + Type, Key + "=" + Value}))
                                              .Bytes));
        return V;
    };
    const std::pair<quint32, TFileFlag> Flags[] = {{0x1, ffDebug},        {0x2, ffPreRelease},  {0x4, ffPatched},
                                                   {0x8, ffPrivateBuild}, {0x10, ffInfoInferred}, {0x20, ffSpecialBuild}};
    for (const auto& [Code, Flag] : Flags)
        EXPECT_EQ(Read("FileFlags", QString::number(Code))->FileFlags(), TFileFlags(Flag)) << Code;
    const std::pair<quint32, TFileOS> Kinds[] = {
        {0x10000, TFileOS(osDOS)}, {0x20000, TFileOS(osOS216)}, {0x40000, TFileOS(osNT)},
        {0x1, TFileOS(osWindows16)}, {0x2, TFileOS(osPM16)}, {0x4, TFileOS(osWindows32)},
        {0x30000, TFileOS(osDOS) | osOS216 | osOS232}, {0x3, TFileOS(osWindows16) | osPM16 | osPM32}};
    for (const auto& [Code, OS] : Kinds)
        EXPECT_EQ(Read("FileOS", QString::number(Code))->FileOS(), OS) << Code;
    const TFileType Types[] = {ftUnknown, ftApp, ftDLL, ftDRV, ftFont, ftVXD, ftUnknown, ftStaticLib, ftUnknown};
    for (int Code = 0; Code < 9; ++Code)
        EXPECT_EQ(Read("FileSubtype", "0", QString::number(Code))->FileType(), Types[Code]) << Code;
    const TFileSubType Drivers[] = {stDRVUnknown, stDRVPrinter, stDRVKeyboard,    stDRVLanguage, stDRVDisplay, stDRVMouse,
                                    stDRVNetwork, stDRVSystem,  stDRVInstallable, stDRVSound,    stDRVUnknown};
    for (int Code = 0; Code < 11; ++Code)
        EXPECT_EQ(Read("FileSubtype", QString::number(Code), "3")->FileSubtype(), Drivers[Code]) << Code;
    const TFileSubType Fonts[] = {stFontUnknown, stFontRaster, stFontVector, stFontTrueType, stFontUnknown};
    for (int Code = 0; Code < 5; ++Code)
        EXPECT_EQ(Read("FileSubtype", QString::number(Code), "4")->FileSubtype(), Fonts[Code]) << Code;
    for (const char* Type : {"1", "2", "5", "7", "0"})
        EXPECT_EQ(Read("FileSubtype", "3", Type)->FileSubtype(), stNone) << Type;
}

TEST_F(TVersionFiles, SettingTheSameFileNameReadsOnce)
{
    const QString A = Write("a.bin", MakeElf(Payload(Block({FixedInfo, Translation, Strings}))).Bytes);
    const QString B = Write("b.bin", QByteArray("not an executable"));
    TCountingVersion V;
    V.SetFileName(A);
    V.SetFileName(A);
    EXPECT_EQ(V.Reads, 1);
    EXPECT_EQ(V.FileVersion(), "2.3.4.5");
    // Another file replaces everything read before.
    V.SetFileName(B);
    EXPECT_EQ(V.Reads, 2);
    ExpectEmpty(V);
    V.SetFileName("");
    EXPECT_EQ(V.Reads, 3);
}

TEST_F(TVersionFiles, NonAsciiPathIsRead)
{
    const QString Path = Write(QString::fromUtf8("versión 消防.bin"), MakeElf(Payload(Block({FixedInfo}))).Bytes);
    EXPECT_EQ(TVersion::GetVersion(Path), "2.3.4.5");
}

TEST_F(TVersionFiles, FilesWithoutVersionGiveEmptyTextsAndZeros)
{
    const QString Missing = FDir.filePath("missing.bin");
    const QString Paths[] = {
        Missing,
        FDir.path(), // a directory
        Write("empty.bin", QByteArray()),
        Write("garbage.bin", QByteArray(4096, '\x5A')),
        Write("elfonly.bin", QByteArray("\x7F" "ELF")),
        Write("badmagic.bin", MakeElf(Payload({"DRAVO-VERSION-2", "FixedFileVersion=2.3.4.5"})).Bytes),
        Write("badfixed.bin", MakeElf(Payload({"DRAVO-VERSION-1", "FixedFileVersion=2.3.70000.5"})).Bytes),
        Write("shortfixed.bin", MakeElf(Payload({"DRAVO-VERSION-1", "FixedFileVersion=2.3.4"})).Bytes),
        Write("badtranslation.bin", MakeElf(Payload({"DRAVO-VERSION-1", "Translation=040c04", "CompanyName=x"})).Bytes),
        "/dev/null",
    };
    for (const QString& Path : Paths) {
        SCOPED_TRACE(qPrintable(Path));
        TVersion V;
        V.SetFileName(Path);
        ExpectEmpty(V);
        EXPECT_TRUE(TVersion::GetVersion(Path).isEmpty());
    }
}

TEST_F(TVersionFiles, TruncatedFilesNeverCrash)
{
    for (bool Is64 : {true, false}) {
        const QByteArray Whole = MakeElf(Payload(Block({FixedInfo, Translation, Strings})), Is64).Bytes;
        ASSERT_EQ(TVersion::GetVersion(Write("whole.bin", Whole)), "2.3.4.5");
        // The section headers come last: every shorter copy loses them.
        for (qsizetype Length = 0; Length < Whole.size(); ++Length) {
            SCOPED_TRACE(Length);
            EXPECT_TRUE(TVersion::GetVersion(Write("cut.bin", Whole.left(Length))).isEmpty());
        }
    }
}

TEST_F(TVersionFiles, DamagedHeadersGiveNoVersion)
{
    using TMutation = std::function<void(TElfImage&)>;
    const quint64 Huge = ~quint64(0) - 15;
    const std::pair<const char*, TMutation> Cases[] = {
        {"big-endian", [](TElfImage& E) { E.Bytes[5] = 2; }},
        {"unknown class", [](TElfImage& E) { E.Bytes[4] = 3; }},
        {"header table past the end", [](TElfImage& E) { Put(E.Bytes, E.ShOffField(), quint64(E.Bytes.size()), E.AddrWidth()); }},
        {"header table offset overflows", [Huge](TElfImage& E) { Put(E.Bytes, E.ShOffField(), Huge, E.AddrWidth()); }},
        {"no header table", [](TElfImage& E) { Put(E.Bytes, E.ShOffField(), 0, E.AddrWidth()); }},
        {"too many sections", [](TElfImage& E) { Put(E.Bytes, E.ShNumField(), 0xFFFE, 2); }},
        {"entries too small", [](TElfImage& E) { Put(E.Bytes, E.ShEntSizeField(), 8, 2); }},
        {"name table index too high", [](TElfImage& E) { Put(E.Bytes, E.ShStrNdxField(), 4, 2); }},
        {"no name table", [](TElfImage& E) { Put(E.Bytes, E.ShStrNdxField(), 0, 2); }},
        {"name table without bytes", [](TElfImage& E) { Put(E.Bytes, E.TypeOf(NameSection), 8, 4); }},
        {"name table past the end", [Huge](TElfImage& E) { Put(E.Bytes, E.OffsetOf(NameSection), Huge, E.AddrWidth()); }},
        {"name table too long", [Huge](TElfImage& E) { Put(E.Bytes, E.SizeOf(NameSection), Huge, E.AddrWidth()); }},
        {"name cut before its end",
         [](TElfImage& E) { Put(E.Bytes, E.SizeOf(NameSection), quint64(E.VersionNameAt + 5), E.AddrWidth()); }},
        {"name offset outside the table", [](TElfImage& E) { Put(E.Bytes, E.Entry(VersionSection), 0xFFFFFFFF, 4); }},
        {"section without bytes", [](TElfImage& E) { Put(E.Bytes, E.TypeOf(VersionSection), 8, 4); }},
        {"section past the end", [Huge](TElfImage& E) { Put(E.Bytes, E.OffsetOf(VersionSection), Huge, E.AddrWidth()); }},
        {"section too long", [Huge](TElfImage& E) { Put(E.Bytes, E.SizeOf(VersionSection), Huge, E.AddrWidth()); }},
        {"section renamed", [](TElfImage& E) { E.Bytes[E.NameTableAt + E.VersionNameAt + 1] = 'D'; }},
    };
    for (bool Is64 : {true, false}) {
        for (const auto& [Name, Mutate] : Cases) {
            SCOPED_TRACE(testing::Message() << Name << (Is64 ? ", 64 bit" : ", 32 bit"));
            TElfImage E = MakeElf(Payload(Block({FixedInfo})), Is64);
            Mutate(E);
            TVersion V;
            V.SetFileName(Write("damaged.bin", E.Bytes));
            ExpectEmpty(V);
        }
    }
}

TEST_F(TVersionFiles, ExtendedSectionNumberingAndUnterminatedPayload)
{
    for (bool Is64 : {true, false}) {
        SCOPED_TRACE(Is64 ? "64 bit" : "32 bit");
        // Count and name-table index kept in the first section header.
        TElfImage E = MakeElf(Payload(Block({FixedInfo})), Is64);
        Put(E.Bytes, E.ShNumField(), 0, 2);
        Put(E.Bytes, E.ShStrNdxField(), 0xFFFF, 2);
        Put(E.Bytes, E.SizeOf(0), 4, E.AddrWidth());
        Put(E.Bytes, E.LinkOf(0), NameSection, 4);
        EXPECT_EQ(TVersion::GetVersion(Write("ext.bin", E.Bytes)), "2.3.4.5");

        // A block that fills its section without a closing NUL.
        QByteArray Bare = Payload(Block({FixedInfo}));
        Bare.chop(1);
        EXPECT_EQ(TVersion::GetVersion(Write("bare.bin", MakeElf(Bare, Is64).Bytes)), "2.3.4.5");
    }
}

// The build embeds the project's version block in every test executable.
TEST(TVersion, ReadsTheBlockTheBuildEmbeds)
{
    EXPECT_EQ(TVersion::GetVersion(ExecutableFileName()), "1.0.0.1");

    TVersion V;
    V.Loaded(); // empty file name: the running executable
    EXPECT_EQ(V.FileVersion(), "1.0.0.1");
    EXPECT_EQ(V.CompanyName(), "SDIS");
    EXPECT_EQ(V.ProductName(), "Conversations DRAVO");
    EXPECT_EQ(V.ProductVersion(), "1.0.0.1");
    EXPECT_EQ(V.InternalName(), QFileInfo(ExecutableFileName()).fileName());
    EXPECT_EQ(V.FileType(), ftApp);
    EXPECT_EQ(V.LanguageID(), 0x040c);
    EXPECT_EQ(V.LanguageName(), "French (France)");
}

TEST(TVersion, LanguageNames)
{
    const std::pair<quint16, QString> Cases[] = {
        {0x040c, "French (France)"}, {0x0409, "English (United States)"}, {0x0000, "Language Neutral"}, {0x7777, ""}};
    for (const auto& [ID, Name] : Cases)
        EXPECT_EQ(TVersion::GetLanguageName(ID), Name) << ID;
}

TEST(TVersion, CharsetNames)
{
    const std::pair<quint16, QString> Cases[] = {
        {0x04e4, "Multilingual"}, {1200, "Unicode"}, {0, "7-bit ASCII"}, {0x7777, ""}};
    for (const auto& [ID, Name] : Cases)
        EXPECT_EQ(TVersion::GetCharsetName(ID), Name) << ID;
}

} // namespace

// An executable stamped 2.3.4.5 at build time, read with each release option.
TEST(TVersion, ReadsABuiltExecutableStampedByTheBuild)
{
    const QString Fixture = QStringLiteral(DRAVO_VERSION_FIXTURE);
    EXPECT_EQ(TVersion::GetVersion(Fixture), "2.3.4.5");

    TVersion Padded;
    Padded.SetReleaseFormat(rs_0x);
    Padded.SetFileName(Fixture);
    EXPECT_EQ(Padded.FileVersion(), "2.03.4.5");

    TVersion NoRelease;
    NoRelease.SetVersionOptions(TVersionOptions(voVersion));
    NoRelease.SetFileName(Fixture);
    EXPECT_EQ(NoRelease.FileVersion(), "2.4.5");
    EXPECT_EQ(NoRelease.VersionNumber(), 2);
    EXPECT_EQ(NoRelease.PatchNumber(), 5);
}
