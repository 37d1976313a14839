#include "Base64.h"
#include "ComputerName.h"
#include "DataPath.h"
#include "Exception.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <gtest/gtest.h>

TEST(DataPath, IsTheExecutableDirectoryWithItsSeparator)
{
    EXPECT_EQ(DataPathOf("/opt/app/x"), "/opt/app/");
    EXPECT_EQ(DataPathOf("/x"), "/");
    EXPECT_TRUE(DataPath().endsWith('/'));
    EXPECT_EQ(DataPath(), QCoreApplication::applicationDirPath() + '/');
}

TEST(ComputerName, IsReadByInitAndEmptiedByClear)
{
    ClearComputerName();
    EXPECT_TRUE(MyComputerName.isEmpty());
    InitComputerName();
    EXPECT_FALSE(MyComputerName.isEmpty());
    EXPECT_LE(MyComputerName.size(), 15);
    EXPECT_EQ(MyComputerName, QSysInfo::machineHostName().section('.', 0, 0).left(15));
    EXPECT_FALSE(MyComputerName.contains('.'));
    ClearComputerName();
    EXPECT_TRUE(MyComputerName.isEmpty());
}

TEST(Base64ToStr, GivesOneCharacterPerByte)
{
    struct Case {
        const char* Base64;
        QString Expected;
    };
    const Case cases[] = {
        {"w6k=", QString(QChar(0xC3)) + QChar(0xA9)},  // a UTF-8 é stays two characters
        {"w6k", QString(QChar(0xC3)) + QChar(0xA9)},   // padding is optional
        {"AP8=", QString(QChar(0x00)) + QChar(0xFF)},  // every byte value, zero included
        {"QUJD\r\nREVG", "ABCDEF"},                     // MIME line breaks
        {" QUJD REVG\t", "ABCDEF"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Base64ToStr(QString::fromLatin1(c.Base64)), c.Expected) << c.Base64;
}

TEST(Base64ToStr, RejectsTextThatIsNotBase64)
{
    const QString cases[] = {"w6k*", "====", "w", "QUJDR", "-_8=", "w6k=w6k=", QString::fromUtf8("w6ké")};
    for (const auto& c : cases) {
        try {
            Base64ToStr(c);
            ADD_FAILURE() << "no error for " << c.toStdString();
        } catch (const EConvertError& e) {
            EXPECT_TRUE(e.Message().contains("base64")) << e.Message().toStdString();
        }
    }
}
