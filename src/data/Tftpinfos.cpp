#include "Tftpinfos.h"

const TClassDescriptor& Tftpinfos::ClassInfo()
{
    static const TClassDescriptor d = TClassDescriptor::Make<Tftpinfos>(QStringLiteral("Tftpinfos"), {
        Field(QStringLiteral("FPort"), &Tftpinfos::FPort),
        Field(QStringLiteral("FPassword"), &Tftpinfos::FPassword),
        Field(QStringLiteral("FHost"), &Tftpinfos::FHost),
        Field(QStringLiteral("FUser"), &Tftpinfos::FUser),
    });
    return d;
}
